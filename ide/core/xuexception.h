// The exception family of the IDE.
//
// IDE code reports failures by throwing these by value and catching them by
// reference; the code that started a user action shows getMessage(). Equality
// looks at code, message and severity only: the source says where a failure
// came from, not what it is.
#pragma once
#include <string>

class XuException {
public:
    XuException(int code, int severity, const std::string& source, const std::string& message);
    XuException(const XuException& other) = default;
    XuException& operator=(const XuException& other);
    virtual ~XuException() = default;

    bool operator==(const XuException& other) const;
    bool operator!=(const XuException& other) const { return !(*this == other); }

    virtual const std::string& getSource() const { return m_source; }
    virtual int getCode() const { return m_code; }
    virtual const std::string& getMessage() const { return m_message; }
    virtual int getSeverity() const { return m_severity; }

private:
    int m_code;
    int m_severity;
    std::string m_source;
    std::string m_message;
};

// A part of the IDE that could not be created.
class XuNullObjectException : public XuException {
public:
    XuNullObjectException(const std::string& objectName, const std::string& source);
    XuNullObjectException(const XuNullObjectException& other) = default;
    XuNullObjectException& operator=(const XuNullObjectException& other);

    bool operator==(const XuNullObjectException& other) const;
    bool operator!=(const XuNullObjectException& other) const { return !(*this == other); }

    virtual const std::string& getObjectName() const { return m_objectName; }

private:
    std::string m_objectName;
};

// A getter of the core configuration whose part is missing.
class XInitException : public XuException {
public:
    explicit XInitException(const std::string& operationName);
    XInitException(const XInitException& other) = default;
    XInitException& operator=(const XInitException& other) = default;
};

// A project file handle whose entry is no longer valid.
class InvalidFileException : public XuException {
public:
    InvalidFileException();
    InvalidFileException(const InvalidFileException& other) = default;
    InvalidFileException& operator=(const InvalidFileException& other) = default;
};
