// Version stamps: which program created a project file and which last wrote
// it. A stamp is "kind:version:build" (this program's is "d:5.3.0:23020901");
// an older stamp is a build number alone and reads as kind "b", version
// "4.9". The era tests choose the conversions an older file needs.
#pragma once
#include <string>
#include <utility>

std::string getVersionStamp();
bool parseVersionStamp(const std::string& stamp, char& kind, std::string& version, std::string& build);
// (result, level): result 1 newer, 0 equal, -1 older, -100 unreadable;
// level 0 kind, 1 version, 2 build.
std::pair<int, int> compareVersionStamp(const std::string& stamp);
char getVersionStampKind(const std::string& stamp);
bool isProjectVersion4_9(const std::string& stamp);
bool isProjectVersion4_10(const std::string& stamp);
bool isProjectVersion4_11(const std::string& stamp);
bool isProjectVersion5_1(const std::string& stamp);
