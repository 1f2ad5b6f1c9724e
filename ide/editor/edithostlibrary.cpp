// The editor control library.
#include "edithostlibrary.h"

EditHostLibrary& EditHostLibrary::instance() {
    static EditHostLibrary library;
    return library;
}

bool EditHostLibrary::load(const std::string& path) {
    if (isLoaded()) return true;
    if (!m_library.open(path)) {
        m_error = m_library.error();
        return false;
    }
    if (!m_library.bind(m_create, EDITHOST_CREATE) || !m_library.bind(m_send, EDITHOST_SEND)) {
        m_error = m_library.error();
        m_create = nullptr;
        m_send = nullptr;
        m_library.close();
        return false;
    }
    return true;
}

void* EditHostLibrary::create(void* parent, int id, EditHostNotifyFn notify, void* context) const {
    return m_create ? m_create(parent, id, notify, context) : nullptr;
}

intptr_t EditHostLibrary::send(void* control, unsigned message, uintptr_t wParam, intptr_t lParam) const {
    return m_send && control ? m_send(control, message, wParam, lParam) : 0;
}
