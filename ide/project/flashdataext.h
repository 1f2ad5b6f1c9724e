// FlashDataExtension: the project model's answer to the flash programmer.
// Every setting is an option of the tool "FlashProgrammer" in the active
// configuration of the active project, and the image files are the active
// project's files with the filter key "flash". With no active project, no
// active configuration or no such option, every call answers false and the
// programmer's own defaults hold.
#pragma once
#include <string>
#include <vector>

#include "xiproject.h"

// Pairs each flash setting with a fixed option key and a typed helper, so the inline overrides
// hold no logic of their own. Getters fill their argument and report whether the option was read;
// option setters mark the active project modified and return the configuration's answer. The
// 96-bit values are kept as hex text, the others as booleans or integers. The object has no
// fields: a call works on whatever project is active at that moment.
class Configuration;
class Project;

class FlashDataExtension : public XIFlashDataExtension {
public:
    // Getter and setter must use the same key. Changing it in both cuts projects off from values
    // stored under the old key.
    bool getSnEnable(bool& out) override { return getBool("snenable", out); }
    bool setSnEnable(bool v) override { return setBool("snenable", v); }
    bool getSn(XuInt96& out) override { return get96("sn", out); }
    bool setSn(const XuInt96& v) override { return set96("sn", v); }
    // Read through a long and narrowed to 32 bits; the other 32-bit getters go through getInt.
    bool getSnAddress(std::int32_t& out) override { return getLong("snaddress", out); }
    bool setSnAddress(std::int32_t v) override { return setInt("snaddress", v); }
    bool getSnStep(XuInt96& out) override { return get96("snstep", out); }
    bool setSnStep(const XuInt96& v) override { return set96("snstep", v); }
    bool getSnStepFormat(std::int32_t& out) override { return getInt("snstepformat", out); }
    bool setSnStepFormat(std::int32_t v) override { return setInt("snstepformat", v); }
    bool getIncludeSerial(bool& out) override { return getBool("includeserial", out); }
    bool setIncludeSerial(bool v) override { return setBool("includeserial", v); }
    bool getSnSize(std::int32_t& out) override { return getInt("snsize", out); }
    bool setSnSize(std::int32_t v) override { return setInt("snsize", v); }
    bool getSnFormat(std::int32_t& out) override { return getInt("snformat", out); }
    bool setSnFormat(std::int32_t v) override { return setInt("snformat", v); }
    bool getSnBigEndian(bool& out) override { return getBool("snbigendian", out); }
    bool setSnBigEndian(bool v) override { return setBool("snbigendian", v); }
    bool getSingleVal(XuInt96& out) override { return get96("singleval", out); }
    bool setSingleVal(const XuInt96& v) override { return set96("singleval", v); }
    bool getSingleValFormat(std::int32_t& out) override { return getInt("singlevalformat", out); }
    bool setSingleValFormat(std::int32_t v) override { return setInt("singlevalformat", v); }
    bool getEraseInfoPage(bool& out) override { return getBool("eraseinfopage", out); }
    bool setEraseInfoPage(bool v) override { return setBool("eraseinfopage", v); }
    bool getEnableInfoPage(bool& out) override { return getBool("enableinfopage", out); }
    bool setEnableInfoPage(bool v) override { return setBool("enableinfopage", v); }
    bool getUseNvds(bool& out) override { return getBool("usenvds", out); }
    bool setUseNvds(bool v) override { return setBool("usenvds", v); }
    bool getUseInfoPage(bool& out) override { return getBool("useinfopage", out); }
    bool setUseInfoPage(bool v) override { return setBool("useinfopage", v); }
    bool getEraseBeforeBurn(bool& out) override { return getBool("erasebeforeburn", out); }
    bool setEraseBeforeBurn(bool v) override { return setBool("erasebeforeburn", v); }
    bool getOffset(std::int32_t& out) override { return getInt("offset", out); }
    bool setOffset(std::int32_t v) override { return setInt("offset", v); }
    // Needs only an active project: the file calls do not look at the configuration.
    bool getFlashFiles(std::vector<std::string>& out) override;
    // Without force, a path already listed under the flash key is not added again, and the answer
    // is still true.
    bool addFlashFile(const std::string& path, bool force) override;
    // Takes out only the files with the flash key; the project's other files stay.
    bool removeFlashFiles() override;
    bool getUsePageErase(bool& out) override { return getBool("usepageerase", out); }
    bool setUsePageErase(bool v) override { return setBool("usepageerase", v); }
    bool getIncludeOptionBits(bool& out) override { return getBool("includeoptionbits", out); }
    bool setIncludeOptionBits(bool v) override { return setBool("includeoptionbits", v); }

private:
    // Null when no Project is active. Looked up anew on each call, so the pointer is not for
    // keeping across a project switch.
    static Project* activeProject();
    // Null when there is no active project or it has no active configuration; the option helpers
    // below test for this first.
    static Configuration* activeConfiguration();
    bool getBool(const char* key, bool& out);
    bool setBool(const char* key, bool value);
    bool getInt(const char* key, std::int32_t& out);
    bool getLong(const char* key, std::int32_t& out);
    bool setInt(const char* key, std::int32_t value);
    // Leaves out untouched when the option is not found.
    bool get96(const char* key, XuInt96& out);
    bool set96(const char* key, const XuInt96& value);
};
