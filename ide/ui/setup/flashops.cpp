#include "flashops.h"

#include <cstdio>

void FlashOperations::flushMessages(bool clear) {
    if (clear) m_log.clear();
    for (const std::string& text : m_services.messages) {
        if (text.empty()) break;
        m_log += text;
        m_log += "\r\n";
    }
    m_services.messages.clear();
}

bool FlashOperations::guarded(int button) const {
    switch (button) {
        case Erase:
        case Program:
        case ProgramVerify:
        case Verify:
        case ReadSerial:
        case BurnSerial: return true;
        default: return false;
    }
}

void FlashOperations::finish(bool result) {
    if (result && closeWhenComplete) m_closed = true;
}

void FlashOperations::press(int button) {
    if (guarded(button)) {
        if (m_busy) return;
        m_busy = true;
    }
    FlashServices& s = m_services;
    switch (button) {
        case Program:
        case ProgramVerify: {
            const bool verify = button == ProgramVerify;
            s.addMessage(verify ? "Flash Burning and Verifying..." : "Flash Burning ...");
            flushMessages(true);
            s.storeSettings();
            const bool ok = s.programFlash(verify);
            s.loadSerialControls();
            flushMessages(false);
            finish(ok);
            break;
        }
        case Verify: {
            s.storeSettings();
            s.addMessage("Verifying Flash ....");
            flushMessages(true);
            const bool ok = s.verifyFiles();
            flushMessages(false);
            finish(ok);
            break;
        }
        case Erase: {
            s.storeSettings();
            s.addMessage("Erase Flash ...");
            flushMessages(true);
            bool ok = false;
            if (!s.hasProgramRange()) {
                s.addMessage("Flash Device not Selected");
            } else if (s.askYesNo("Warning: Erase Flash Selected Blocks")) {
                ok = s.erase();
            } else {
                s.addMessage("Erase Canceled");
            }
            finish(ok);
            flushMessages(false);
            break;
        }
        case ReadSerial:
            s.storeSettings();
            s.addMessage("Reading Serial ..");
            flushMessages(true);
            s.readSerialNumber();
            flushMessages(true);
            s.loadSerialControls();
            break;
        case BurnSerial:
            s.storeSettings();
            s.addMessage("Writing Serial Number ...");
            flushMessages(true);
            s.burnSerialNumber();
            s.loadSerialControls();
            flushMessages(true);
            break;
        case Crc: {
            if (!s.hasTarget()) break;
            uint32_t crc = 0;
            if (s.readFlashCrc(crc)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "CRC = 0x%0X", crc);
                s.addMessage(buf);
            } else {
                s.addMessage("[ERROR] Operation failed.");
            }
            flushMessages(true);
            break;
        }
        case Checksum:
            s.storeSettings();
            s.calculateChecksum();
            flushMessages(false);
            break;
        case Memory: {
            std::string address = memoryAddress;
            if (s.memoryView(address)) memoryAddress = address;
            break;
        }
        default: break;
    }
    if (guarded(button)) m_busy = false;
}
