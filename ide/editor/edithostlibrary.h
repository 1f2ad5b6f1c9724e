// The editor control library bin/EditHost.so, loaded once at start-up by
// its full path and kept for the life of the process. Without it no editor
// window can be made, and the IDE refuses to start.
#pragma once
#include <string>

#include "dynlib.h"
#include "edithostapi.h"

class EditHostLibrary {
public:
    static EditHostLibrary& instance();

    // Loads the library at path and binds its two exports; false (with
    // error()) when it cannot. Loading again after success does nothing.
    bool load(const std::string& path);
    bool isLoaded() const { return m_create != nullptr && m_send != nullptr; }
    const std::string& error() const { return m_error; }

    // A control in the parent window (a window of the window library); null
    // when it cannot be made or the library is not loaded.
    void* create(void* parent, int id, EditHostNotifyFn notify, void* context) const;
    intptr_t send(void* control, unsigned message, uintptr_t wParam, intptr_t lParam) const;

private:
    velmora::platform::DynamicLibrary m_library;
    EditHostCreateFn m_create = nullptr;
    EditHostSendFn m_send = nullptr;
    std::string m_error;
};
