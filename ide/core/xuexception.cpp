// The exception family: constructors with the fixed codes and texts.
#include "xuexception.h"

XuException::XuException(int code, int severity, const std::string& source, const std::string& message)
    : m_code(code), m_severity(severity), m_source(source), m_message(message) {}

XuException& XuException::operator=(const XuException& other) {
    if (this != &other) {
        m_code = other.m_code;
        m_message = other.m_message;
        m_severity = other.m_severity;
        m_source = other.m_source;
    }
    return *this;
}

bool XuException::operator==(const XuException& other) const {
    return m_code == other.m_code && m_message == other.m_message && m_severity == other.m_severity;
}

XuNullObjectException::XuNullObjectException(const std::string& objectName, const std::string& source)
    : XuException(-1, 3, source, "Unable to instantiate object [" + objectName + "]."), m_objectName(objectName) {}

XuNullObjectException& XuNullObjectException::operator=(const XuNullObjectException& other) {
    if (this != &other) {
        XuException::operator=(other);
        m_objectName = other.m_objectName;
    }
    return *this;
}

bool XuNullObjectException::operator==(const XuNullObjectException& other) const {
    return XuException::operator==(other) && m_objectName == other.m_objectName;
}

XInitException::XInitException(const std::string& operationName)
    : XuException(-101, 2, "", "Initialization error detected : " + operationName) {}

InvalidFileException::InvalidFileException() : XuException(-101, 2, "", "Invalid file object") {}
