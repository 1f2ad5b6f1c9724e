// The peripheral library (Norb) and the real-time kernel (Tavik) as the
// project model sees them: installed when their data files ("norb.config",
// "Tavik.config") are in the installation's configuration folder, and
// available for a CPU when that file lists it.
//
// These project features are a subsystem of their own; the project model
// needs only this much of them. Without the data files neither is
// installed and every question answers no.
#pragma once
#include <string>
#include <vector>

class Configuration;

bool isNorbInstalled();
bool isNorbAvailableForCpu(const std::string& cpu);
bool isTavikInstalled();
// An empty name asks for the current CPU.
bool isTavikAvailableForCpu(const std::string& cpu);

class NorbData {
public:
    explicit NorbData(const std::string& cpu) : m_cpu(cpu) {}
    virtual ~NorbData() = default;
    void setCpu(const std::string& cpu) { m_cpu = cpu; }
    void readConfiguration(const Configuration* configuration);
    // Enabled in the configuration (Middleware "usenorb") and available for
    // the CPU.
    bool isUsable() const { return m_enabled && isNorbAvailableForCpu(m_cpu); }
    void getIncludePaths(std::vector<std::string>& out) const { out.clear(); }
    void getSourceFolders(std::vector<std::string>& out) const { out.clear(); }
    void getLibraries(std::vector<std::string>& folders, std::vector<std::string>& names, bool simulator) const;
    std::string getDummyLibraryPath() const { return std::string(); }

private:
    std::string m_cpu;
    bool m_enabled = false;
};

class TavikData {
public:
    explicit TavikData(const std::string& cpu) : m_cpu(cpu) {}
    virtual ~TavikData() = default;
    void setCpu(const std::string& cpu) { m_cpu = cpu; }
    void readConfiguration(const Configuration* configuration);
    bool isEnabled() const { return m_enabled; }
    void getIncludePaths(std::vector<std::string>& out) const { out.clear(); }
    void getLibraries(std::vector<std::string>& files) const { (void)files; }

private:
    std::string m_cpu;
    bool m_enabled = false;
};

void updateNorbDefines(Configuration* configuration, const std::string& cpu);
void updateTavikDefines(Configuration* configuration, const std::string& cpu);
