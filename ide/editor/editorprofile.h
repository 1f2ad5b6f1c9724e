// The application profile as the editor sees it: integer and text values by
// section and key, the sections named as the editor's settings name them
// ("C\\Editor", "Editor\\Other Files and Windows\\EditorGeneral\\").
//
// The application installs its profile at start-up; without one (no
// application, as in tools and most tests) the editor's settings are neither
// read from nor written to any profile and keep the values of the language
// files.
#pragma once
#include <string>

class IEditorProfile {
public:
    virtual ~IEditorProfile() = default;
    virtual int getInt(const std::string& section, const std::string& key, int defaultValue) = 0;
    virtual std::string getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) = 0;
    virtual bool setInt(const std::string& section, const std::string& key, int value) = 0;
    virtual bool setString(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// The installed profile, or null.
IEditorProfile* editorProfile();
void setEditorProfile(IEditorProfile* profile);
