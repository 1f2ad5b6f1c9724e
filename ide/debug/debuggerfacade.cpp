// The debugger's members that hand an operation to the part of its
// concern.
#include "debugger.h"
#include "debuggerbreakpoints.h"
#include "debuggerloading.h"
#include "debuggerruncontrol.h"
#include "debuggersession.h"
#include "debuggertargetaccess.h"

using velmora::target::TargetAddress;

// --- target access ---

bool Debugger::parseAddressText(const std::string& text, uint32_t& address, int& spaceId) const {
    // The part behind m_targetAccess has to exist before this call, since the pointer is followed
    // directly. Arguments and result pass through unchanged, so a rule about accepted text or
    // failure belongs in the part and not here.
    return m_targetAccess->parseAddressText(text, address, spaceId);
}
// The text comes first as the output and the number after it, the reverse of formatAddress, which
// takes the encoded number first and has no space id.
bool Debugger::formatAddressText(std::string& text, uint32_t address, int spaceId) const {
    return m_targetAccess->formatAddressText(text, address, spaceId);
}
bool Debugger::parseAddress(const std::string& text, uint32_t& address, int& spaceId) const {
    return m_targetAccess->parseAddress(text, address, spaceId);
}
// This overload differs from the one above only in taking spaceId by pointer and in not being
// const. Passing an int picks the reference form, passing its address or nullptr picks this one,
// and a const Debugger can call only the reference form.
bool Debugger::parseAddress(const std::string& text, uint32_t& address, int* spaceId) {
    return m_targetAccess->parseAddress(text, address, spaceId);
}
bool Debugger::makeTargetAddress(uint32_t value, int spaceId, TargetAddress& at) const {
    return m_targetAccess->makeTargetAddress(value, spaceId, at);
}
// The bool reports whether the conversion worked, so test it before using the typed address.
// debugAddressOf goes the other way and returns a bare 32-bit value, with no separate sign of
// failure.
bool Debugger::targetAddressOf(std::uint32_t debugAddress, TargetAddress& at) const {
    return m_targetAccess->targetAddressOf(debugAddress, at);
}
// The breakpoints part calls back into this member to turn a typed text into an address, so a
// change in what it accepts also changes which texts can set or clear a breakpoint. That caller
// uses the address only after a true result.
bool Debugger::parseTargetAddress(const std::string& text, TargetAddress& at) const {
    return m_targetAccess->parseTargetAddress(text, at);
}
std::uint32_t Debugger::debugAddressOf(const TargetAddress& at) const { return m_targetAccess->debugAddressOf(at); }
bool Debugger::offsetAddress(const std::string& baseText, uint32_t offset, TargetAddress& at) {
    return m_targetAccess->offsetAddress(baseText, offset, at);
}
int Debugger::getTypeSizeBits(int kind) const { return m_targetAccess->getTypeSizeBits(kind); }
// The converted pointer is handed on as given, null included; nothing is written through it at
// this level.
bool Debugger::parseValues(const std::string& valueText, std::vector<uint8_t>& bytes, unsigned count, int kind,
                           unsigned* converted) const {
    return m_targetAccess->parseValues(valueText, bytes, count, kind, converted);
}
bool Debugger::formatValues(std::string& valueText, const uint8_t* bytes, unsigned count, int kind) const {
    return m_targetAccess->formatValues(valueText, bytes, count, kind);
}
bool Debugger::readMemory(const std::string& addressText, std::string& valueText, unsigned count, int kind) {
    return m_targetAccess->readMemory(addressText, valueText, count, kind);
}
bool Debugger::writeMemory(const std::string& addressText, const std::string& valueText, unsigned count, int kind) {
    return m_targetAccess->writeMemory(addressText, valueText, count, kind);
}
bool Debugger::readInteger(const TargetAddress& at, int kind, uint32_t& value) {
    return m_targetAccess->readInteger(at, kind, value);
}
// A second readChars takes an int count, so the type of the count alone picks the overload. An
// unsigned 16u lands here, while a plain 16 or a uint16_t lands in the int form. A 64-bit size_t
// matches neither better and does not compile without a cast.
bool Debugger::readChars(const std::string& addressText, std::string& valueText, unsigned count) {
    return m_targetAccess->readChars(addressText, valueText, count);
}
bool Debugger::readShorts(const std::string& addressText, std::string& valueText, unsigned count) {
    return m_targetAccess->readShorts(addressText, valueText, count);
}
bool Debugger::readInts(const std::string& addressText, std::string& valueText, unsigned count) {
    return m_targetAccess->readInts(addressText, valueText, count);
}
bool Debugger::readLongs(const std::string& addressText, std::string& valueText, unsigned count) {
    return m_targetAccess->readLongs(addressText, valueText, count);
}
bool Debugger::readFloats(const std::string& addressText, std::string& valueText, unsigned count) {
    return m_targetAccess->readFloats(addressText, valueText, count);
}
bool Debugger::readDoubles(const std::string& addressText, std::string& valueText, unsigned count) {
    return m_targetAccess->readDoubles(addressText, valueText, count);
}
bool Debugger::readConstPointer(const std::string& addressText, std::string& valueText) {
    return m_targetAccess->readConstPointer(addressText, valueText);
}
bool Debugger::readNearPointer(const std::string& addressText, std::string& valueText) {
    return m_targetAccess->readNearPointer(addressText, valueText);
}
bool Debugger::readFarPointer(const std::string& addressText, std::string& valueText) {
    return m_targetAccess->readFarPointer(addressText, valueText);
}
bool Debugger::readPointer(const std::string& addressText, std::string& valueText) {
    return m_targetAccess->readPointer(addressText, valueText);
}
bool Debugger::readIoPointer(const std::string& addressText, std::string& valueText) {
    return m_targetAccess->readIoPointer(addressText, valueText);
}
bool Debugger::writeChars(const std::string& addressText, const std::string& valueText, unsigned count) {
    return m_targetAccess->writeChars(addressText, valueText, count);
}
bool Debugger::writeShorts(const std::string& addressText, const std::string& valueText, unsigned count) {
    return m_targetAccess->writeShorts(addressText, valueText, count);
}
bool Debugger::writeInts(const std::string& addressText, const std::string& valueText, unsigned count) {
    return m_targetAccess->writeInts(addressText, valueText, count);
}
bool Debugger::writeLongs(const std::string& addressText, const std::string& valueText, unsigned count) {
    return m_targetAccess->writeLongs(addressText, valueText, count);
}
bool Debugger::writeFloats(const std::string& addressText, const std::string& valueText, unsigned count) {
    return m_targetAccess->writeFloats(addressText, valueText, count);
}
// There is no count parameter here, unlike writeFloats above and readDoubles on the reading side.
bool Debugger::writeDouble(const std::string& addressText, const std::string& valueText) {
    return m_targetAccess->writeDouble(addressText, valueText);
}
bool Debugger::writeConstPointer(const std::string& addressText, const std::string& valueText) {
    return m_targetAccess->writeConstPointer(addressText, valueText);
}
bool Debugger::writeNearPointer(const std::string& addressText, const std::string& valueText) {
    return m_targetAccess->writeNearPointer(addressText, valueText);
}
bool Debugger::writeFarPointer(const std::string& addressText, const std::string& valueText) {
    return m_targetAccess->writeFarPointer(addressText, valueText);
}
// The count keeps its int type on the way to the part, where the same overload choice is made
// again. Changing the parameter type here could therefore switch the function being reached
// without any compile error.
bool Debugger::readChars(const std::string& addressText, std::string& text, int count) {
    return m_targetAccess->readChars(addressText, text, count);
}
bool Debugger::readPC(std::string& text) { return m_targetAccess->readPC(text); }
bool Debugger::readFramePointer(std::string& text) { return m_targetAccess->readFramePointer(text); }
int Debugger::getMemoryModelIndex() { return m_targetAccess->getMemoryModelIndex(); }
bool Debugger::readRegisterText(const std::string& name, std::string& text) {
    return m_targetAccess->readRegisterText(name, text);
}
bool Debugger::writeRegisterText(const std::string& name, const std::string& valueText) {
    return m_targetAccess->writeRegisterText(name, valueText);
}
// Here the group is chosen by index and the output text comes first; formatRegisterGroup takes a
// group name first and the output text second.
bool Debugger::readRegisterGroupText(std::string& text, unsigned groupIndex) {
    return m_targetAccess->readRegisterGroupText(text, groupIndex);
}
bool Debugger::formatRegisterGroup(const std::string& groupName, std::string& text) {
    return m_targetAccess->formatRegisterGroup(groupName, text);
}
// Nothing is returned, so the two references carry the whole answer and a caller gets no separate
// sign of failure.
void Debugger::getLineAddressRange(uint32_t& low, uint32_t& high, bool instructionOnly) {
    m_targetAccess->getLineAddressRange(low, high, instructionOnly);
}
bool Debugger::readChipRevision(uint16_t& revision) { return m_targetAccess->readChipRevision(revision); }
bool Debugger::getClockCycles(uint32_t& count) { return m_targetAccess->getClockCycles(count); }
bool Debugger::setClockCycles(const std::string& text) { return m_targetAccess->setClockCycles(text); }
bool Debugger::getDebugClockText(std::string& text) { return m_targetAccess->getDebugClockText(text); }
// The frame count is 32 bits wide here but 16 bits in getTraceFrameCount, so a count such as 70000
// fits only in this form. Both pointers are passed on untested.
void Debugger::getTraceInfo(bool* traceFlag, std::uint32_t* frameCount) {
    m_targetAccess->getTraceInfo(traceFlag, frameCount);
}
void Debugger::getTraceFrameCount(std::uint16_t& count) { m_targetAccess->getTraceFrameCount(count); }
// count comes before start and both are uint16_t, so swapping them still compiles. The buffer
// travels without its capacity, which leaves the caller to make it large enough for the frames
// asked for.
void Debugger::readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int frameSize, std::uint16_t count,
                               std::uint16_t start, std::uint16_t& status) {
    m_targetAccess->readTraceFrames(buffer, received, frameSize, count, start, status);
}
void Debugger::resetTraceBuffer() { m_targetAccess->resetTraceBuffer(); }
bool Debugger::addAddressTexts(std::string& text, const std::string& baseText, const std::string& offsetText) {
    return m_targetAccess->addAddressTexts(text, baseText, offsetText);
}
bool Debugger::formatAddress(std::uint32_t encodedAddress, std::string& text) {
    return m_targetAccess->formatAddress(encodedAddress, text);
}
// The two extra address outputs set this form apart from the shorter overload below, which suits
// callers that want just the text.
bool Debugger::disassembleAt(const std::string& addressText, std::string& text, int instructionCount, uint32_t& first,
                             uint32_t& second) {
    return m_targetAccess->disassembleAt(addressText, text, instructionCount, first, second);
}
bool Debugger::disassembleAt(const std::string& addressText, std::string& text, int instructionCount) {
    return m_targetAccess->disassembleAt(addressText, text, instructionCount);
}

// --- breakpoints ---

bool Debugger::setBreakpointAt(const TargetAddress& at, uint16_t passCount, uint16_t temporary, uint16_t& handle) {
    // The part zeroes handle, then needs a connected target and a true prepareRun, and refreshes
    // the stored breakpoints if breakpointsActivated is still clear. It looks the link up again
    // after those steps, so a connection lost meanwhile gives false. handle becomes 1 on success
    // and is no identifier: two breakpoints both yield 1. Any nonzero temporary counts as true.
    return m_breakpoints->setBreakpointAt(at, passCount, temporary, handle);
}
// Condition kinds 0 and 1 reach the link as they are and any other value becomes 2, so 5 and -1
// both arrive as 2. The breakpoint is entered as not temporary, and the bool is the sole result
// because there is no handle.
bool Debugger::setBreakpointAtEx(const TargetAddress& at, uint16_t passCount, int conditionKind, const void* data) {
    return m_breakpoints->setBreakpointAtEx(at, passCount, conditionKind, data);
}
// Clearing skips the readiness steps: it neither calls prepareRun nor refreshes the stored
// breakpoints. Without a connected target it returns false.
bool Debugger::clearBreakpointAt(const TargetAddress& at) { return m_breakpoints->clearBreakpointAt(at); }
// The text is parsed after the readiness steps, so an unreadable address returns false with handle
// 0 although prepareRun, and perhaps a refresh, has already run.
bool Debugger::setBreakpointAt(const std::string& addressText, uint16_t passCount, uint16_t temporary,
                               uint16_t& handle) {
    return m_breakpoints->setBreakpointAt(addressText, passCount, temporary, handle);
}
// Parsing again follows the readiness steps, and the condition kind is mapped as in the typed
// form. The data pointer is passed on without being read on the way to the link.
bool Debugger::setBreakpointAtEx(const std::string& addressText, uint16_t passCount, int conditionKind,
                                 const void* data) {
    return m_breakpoints->setBreakpointAtEx(addressText, passCount, conditionKind, data);
}
// The connection is checked first, so with no connected target the text is not parsed and the
// result is false, just as for a bad address.
bool Debugger::clearBreakpointAt(const std::string& addressText) {
    return m_breakpoints->clearBreakpointAt(addressText);
}
// With no connected target this does nothing and reports nothing. The part leaves
// breakpointsActivated as it is, so while the flag is set a later setBreakpointAt does not bring
// the stored breakpoints back; refreshBreakpoints does.
void Debugger::clearAllBreakpoints() { m_breakpoints->clearAllBreakpoints(); }
// The debugger's state mutex is held throughout; it is recursive, so activations may re-enter the
// debugger on the same thread. The flag's old value decides the work: on a first call it is false
// and activateAll runs alone, on the next it is true and deactivateAll runs before activateAll.
void Debugger::refreshBreakpoints() { m_breakpoints->refreshBreakpoints(); }

// --- run control ---

std::string Debugger::getRunStateText() const { return m_runControl->getRunStateText(); }
void Debugger::postRunStateText() { m_runControl->postRunStateText(); }
void Debugger::notifyRunControl(bool on) { m_runControl->notifyRunControl(on); }
void Debugger::onTargetRunningChanged(bool running) { m_runControl->onTargetRunningChanged(running); }
bool Debugger::go() { return m_runControl->go(); }
// The address is passed as a pointer, so null can reach the run control part, and the string must
// stay alive during the call.
bool Debugger::runToCursor(const std::string* addressText) { return m_runControl->runToCursor(addressText); }
bool Debugger::reset() { return m_runControl->reset(); }
bool Debugger::halt() { return m_runControl->halt(); }
void Debugger::setPC(const std::string& addressText) { m_runControl->setPC(addressText); }
bool Debugger::requestStep(int kind) { return m_runControl->requestStep(kind); }
bool Debugger::isStepPending() const { return m_runControl->isStepPending(); }
bool Debugger::lastStepSucceeded() const { return m_runControl->lastStepSucceeded(); }
void Debugger::stopStepWorker() { m_runControl->stopStepWorker(); }
bool Debugger::stepInto(bool instructionOnly) { return m_runControl->stepInto(instructionOnly); }
bool Debugger::stepOver(bool instructionOnly) { return m_runControl->stepOver(instructionOnly); }
bool Debugger::stepOut() { return m_runControl->stepOut(); }
uint32_t Debugger::stopAddress() const { return m_runControl->stopAddress(); }
// The text is returned by value, so the caller's copy does not change when a later stop location
// is set.
std::string Debugger::stopPcText() const { return m_runControl->stopPcText(); }
std::string Debugger::stopFramePointerText() const { return m_runControl->stopFramePointerText(); }
void Debugger::setStopLocation(uint32_t address, const std::string& pcText, const std::string& framePointerText) {
    m_runControl->setStopLocation(address, pcText, framePointerText);
}
bool Debugger::showStopLocation(bool readTarget, bool post) { return m_runControl->showStopLocation(readTarget, post); }

// --- session ---

bool Debugger::startSession(int mode) { return m_session->startSession(mode); }
void Debugger::endSession() { m_session->endSession(); }
bool Debugger::validateSessionSetup() { return m_session->validateSessionSetup(); }
bool Debugger::initUserInterface() { return m_session->initUserInterface(); }
void Debugger::notifySessionEnded() { m_session->notifySessionEnded(); }
void Debugger::tearDownSession() { m_session->tearDownSession(); }
void Debugger::resetState() { m_session->resetState(); }
std::vector<std::string> Debugger::helperFunctions() const { return m_session->helperFunctions(); }
std::string Debugger::toolHardwareVersion() const { return m_session->toolHardwareVersion(); }
std::string Debugger::toolFirmwareVersion() const { return m_session->toolFirmwareVersion(); }
std::string Debugger::checkToolFirmware() { return m_session->checkToolFirmware(); }
// The hook is taken by value and moved on, which avoids a second copy of its captures. Whatever it
// captures by reference or pointer must still be alive when the hooks run.
void Debugger::addTearDownHook(std::function<void()> hook) { m_session->addTearDownHook(std::move(hook)); }
void Debugger::runTearDownHooks() { m_session->runTearDownHooks(); }

// --- loading and the checks before a run ---

bool Debugger::loadExecutable(const std::string& fileName, int format, bool showStopLocationAfter) {
    return m_loading->loadExecutable(fileName, format, showStopLocationAfter);
}
bool Debugger::verifyExecutable(const std::string& fileName, int format) {
    return m_loading->verifyExecutable(fileName, format);
}
bool Debugger::resetToMain() { return m_loading->resetToMain(); }
bool Debugger::isExecutableOutOfDate(const std::string& fileName) { return m_loading->isExecutableOutOfDate(fileName); }
// Setting a breakpoint calls this through the debugger, and false keeps the breakpoint out of the
// target. It runs once per breakpoint: with the flag clear and three stored breakpoints that each
// enter one, a single setBreakpointAt leads to four calls, one for itself and three during the
// refresh.
bool Debugger::prepareRun() { return m_loading->prepareRun(); }
// This check and checkModifiedFiles return an int, unlike the bool members around them. The value
// passes through unchanged, so narrowing it to bool here would merge all nonzero results into one.
int Debugger::checkExecutableCurrent() { return m_loading->checkExecutableCurrent(); }
int Debugger::checkModifiedFiles() { return m_loading->checkModifiedFiles(); }
bool Debugger::rebuildProject(bool rebuildEverything) { return m_loading->rebuildProject(rebuildEverything); }
bool Debugger::checkSiliconRevision() { return m_loading->checkSiliconRevision(); }
