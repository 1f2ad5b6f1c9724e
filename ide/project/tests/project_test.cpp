// Projects made from the shipped templates through the core project
// registry, as a new user makes them: configurations, options, the CPU's
// defines and ranges, target and debug tool, saving and loading.
#include <gtest/gtest.h>

#include <fstream>

#include "composer.h"
#include "fileregistry.h"
#include "flashdataext.h"
#include "project_fixture.h"
#include "relatedfile.h"
#include "xcore.h"
#include "xflashdata.h"
#include "xmlpersister.h"
#include "xuint96.h"

using projecttest::ProjectTest;

namespace {

// Writes each notice into one list of short texts, so a test can compare which events came and in
// what order. A change of the active configuration is noted as "active old>new".
struct Events : IProjectListener {
    std::vector<std::string> seen;
    bool modifiedWhenSaved = false;
    // May stay null; the notices are then recorded without looking at the modified flag.
    Project* project = nullptr;
    void activeConfigurationChanged(const std::string&, const std::string& o, const std::string& n) override {
        seen.push_back("active " + o + ">" + n);
    }
    void configurationAdded(const std::string&, const std::string& n) override { seen.push_back("added " + n); }
    void configurationRemoved(const std::string&, const std::string& n) override { seen.push_back("removed " + n); }
    void projectSaving(const std::string&) override { seen.push_back("saving"); }
    void projectSaved(const std::string&, bool) override {
        seen.push_back("saved");
        // Sampled inside the callback, because save clears the flag before it returns and a later
        // look would miss the state that listeners see.
        if (project) modifiedWhenSaved = project->isModified();
    }
};

}  // namespace

// Follows a new project from its names and configurations through the options filled in for its
// CPU, then checks that the target and debug tool registries and the active configuration keep
// each other up to date in both directions.
TEST_F(ProjectTest, NewStandardExecutableOnTheShippedData) {
    Project* p = create("blinky", "Standard", "Executable", "VexaP53");
    // create returns null when the registry refuses or the active project is not a Project, so the
    // test must stop here before using the pointer.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getPathName(), dir / "blinky.velmoraproj");
    EXPECT_EQ(p->getName(), "blinky");
    EXPECT_EQ(p->getCpu(), "VexaP53");
    std::vector<std::string> names;
    p->getConfigurations()->getNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Debug", "Release"}));
    EXPECT_EQ(p->getActiveConfigurationName(), "Debug");

    // Configurations are found in any letter case: "debug" finds "Debug".
    Configuration* debug = p->findConfiguration("debug");
    ASSERT_NE(debug, nullptr);
    // Just the end of this text is compared, so defines standing ahead of the CPU's do not matter.
    const std::string cdefine = debug->optionText("Compiler", "define");
    // The CPU's defines, then the peripheral library's simulation define
    // while the simulator is the debug tool.
    EXPECT_EQ(cdefine.substr(cdefine.size() - std::string("_VEXAP53,_VEXA,_SIMULATE").size()),
              "_VEXAP53,_VEXA,_SIMULATE")
        << cdefine;
    const std::string adefine = debug->optionText("Assembler", "define");
    EXPECT_NE(adefine.find("_VEXA=1"), std::string::npos) << adefine;
    // The assembler gets the family define with "=1" but not the define of the single CPU, which
    // the compiler does get.
    EXPECT_EQ(adefine.find("_VEXAP53=1"), std::string::npos) << adefine;
    EXPECT_EQ(debug->optionText("General", "outputdir"), "./Debug/");
    // The linker's output has no extension, while the librarian's carries ".lib".
    EXPECT_EQ(debug->optionText("Linker", "of"), "./Debug/blinky");
    EXPECT_EQ(debug->optionText("Librarian", "outfile"), "./Debug/blinky.lib");
    EXPECT_EQ(debug->optionText("Linker", "rom"), "000000-01FFFF");
    EXPECT_EQ(debug->optionText("Linker", "ram"), "FFA000-FFBFFF");
    EXPECT_EQ(debug->optionText("Linker", "exeform"), "OMF695,INTEL32");
    EXPECT_EQ(debug->optionText("Debugger", "target"), "VexaP53_Eval");
    EXPECT_EQ(debug->optionText("Debugger", "debugtool"), "Simulator");
    Configuration* release = p->findConfiguration("Release");
    // The inactive configuration is given the CPU's target as well, and an output folder after its
    // own name.
    EXPECT_EQ(release->optionText("Debugger", "target"), "VexaP53_Eval");
    EXPECT_EQ(release->optionText("General", "outputdir"), "./Release/");

    // The registries follow the configuration ...
    EXPECT_EQ(config->getTargetRegistry()->getCurrentTargetName(), "VexaP53_Eval");
    EXPECT_EQ(config->getDebugToolRegistry()->getCurrentToolName(), "Simulator");
    // ... and the configuration follows the registries.
    ASSERT_TRUE(config->getDebugToolRegistry()->setCurrentTool("UsbVeyl"));
    // No call was made on the project: changing the current tool in the registry is enough to
    // rewrite the active configuration's option.
    EXPECT_EQ(debug->optionText("Debugger", "debugtool"), "UsbVeyl");
    EXPECT_TRUE(lines.saw("Activated debug tool 'UsbVeyl'."));
    // VexaP53_Eval is already current. Clearing it first makes the next call a real change that
    // has to be announced and stored again.
    config->getTargetRegistry()->setCurrentTarget("");
    ASSERT_TRUE(config->getTargetRegistry()->setCurrentTarget("VexaP53_Eval"));
    EXPECT_TRUE(lines.saw("Activated target 'VexaP53_Eval'."));
    EXPECT_EQ(debug->optionText("Debugger", "target"), "VexaP53_Eval");
    // Activating the other configuration pushes its choice into the
    // registries.
    release->setOption("Debugger", "debugtool", "Simulator");
    // The registry still holds UsbVeyl at this point, so finding Simulator afterwards shows that
    // Release's own choice was pushed into it.
    ASSERT_TRUE(p->setActiveConfiguration("Release"));
    EXPECT_EQ(config->getDebugToolRegistry()->getCurrentToolName(), "Simulator");

    // Nothing here has called save; creating the project has already written its file.
    ASSERT_TRUE(std::filesystem::exists(p->getPathName()));
}

TEST_F(ProjectTest, AssemblyOnlyStaticLibraryHasNoCompilerAndNoCRunTime) {
    Project* p = create("lib", "Assembly Only", "Static Library", "VexaR26");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isAssemblyOnly());
    // The active configuration stands for the result: the compiler tool is absent altogether, not
    // just empty, while the linker tool remains and still receives the CPU's ROM range.
    Configuration* c = p->getActiveConfiguration();
    EXPECT_FALSE(c->hasTool("Compiler"));
    EXPECT_FALSE(c->optionBool("Linker", "usecrun"));
    EXPECT_EQ(c->optionText("Linker", "rom"), "000000-01FFFF");
}

TEST_F(ProjectTest, ConfigurationChangesAndTheirObservers) {
    Project* p = create("obs", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    Events events;
    events.project = p;
    ASSERT_TRUE(p->addListener(&events));
    // The second call succeeds but must not register the listener twice; the event lists below
    // would otherwise hold each notice two times.
    ASSERT_TRUE(p->addListener(&events));  // once only
    // "Debug" already exists and names ignore letter case, so no configuration is made and null
    // comes back.
    EXPECT_EQ(p->addConfiguration("debug"), nullptr);
    ASSERT_TRUE(p->setActiveConfiguration("DEBUG"));
    EXPECT_EQ(p->getActiveConfigurationName(), "DEBUG");  // the caller's spelling

    // Removing the active first of two makes the second active, then tells
    // of the removal.
    events.seen.clear();
    ASSERT_TRUE(p->removeConfiguration("Debug"));
    // The first event names the old configuration as it was last activated, "DEBUG", while the
    // second repeats the name handed to removeConfiguration, "Debug".
    EXPECT_EQ(events.seen, (std::vector<std::string>{"active DEBUG>Release", "removed Debug"}));
    EXPECT_EQ(p->getActiveConfigurationName(), "Release");
    // Removing the only one leaves the name and no active configuration.
    events.seen.clear();
    ASSERT_TRUE(p->removeConfiguration("Release"));
    // With no configuration left to switch to, no "active" event comes before the removal.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"removed Release"}));
    // Code that uses the active configuration must be ready for null once the last one is gone.
    EXPECT_EQ(p->getActiveConfiguration(), nullptr);

    // A new configuration copies the option defaults.
    Configuration* added = p->addConfiguration("Test");
    ASSERT_NE(added, nullptr);
    // No configuration was left to copy from, so the options come from the defaults, and the paths
    // are built from the new name and the project's name.
    EXPECT_EQ(added->optionText("General", "outputdir"), "./Test/");
    EXPECT_EQ(added->optionText("Linker", "of"), "./Test/obs");

    // Saving: an unmodified project writes nothing; a save is announced and
    // the project is still modified while the listeners hear of it.
    p->setModified(false);
    events.seen.clear();
    // Having nothing to write counts as success, and neither "saving" nor "saved" is sent.
    EXPECT_TRUE(p->save(false));
    EXPECT_TRUE(events.seen.empty());
    p->setModified(true);
    EXPECT_TRUE(p->save(true));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"saving", "saved"}));
    EXPECT_TRUE(events.modifiedWhenSaved);
    EXPECT_FALSE(p->isModified());
    // The listener is a local of this test while the project lives until TearDown, so it has to be
    // taken off before the function ends.
    p->removeListener(&events);
}

TEST_F(ProjectTest, AFailedSaveKeepsTheOldFileAndTheProjectModified) {
    Project* p = create("keep", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    // A folder where the project file should be cannot be replaced.
    std::filesystem::create_directories(dir / std::string("taken.velmoraproj/inside"));
    // Points the project at the folder, so the coming save hits an obstacle that it can't
    // overwrite.
    p->setPathName(dir / "taken.velmoraproj");
    p->setModified(true);
    EXPECT_FALSE(p->save(false));
    // The flag must survive the failure; a later save(false) would otherwise skip the project and
    // the changes would be lost.
    EXPECT_TRUE(p->isModified());
    // The inner folder shows that the failed save has not removed what stood at the path.
    EXPECT_TRUE(std::filesystem::is_directory(dir / std::string("taken.velmoraproj/inside")));
    // The slash binds tighter than the plus, so the path is joined first and the quotes are put
    // around it afterwards.
    EXPECT_TRUE(lines.saw("Unable to open project file '" + dir / "taken.velmoraproj" + "' for writing."));
    // The project is still modified here, so it gets its real path back before TearDown.
    p->setPathName(dir / "keep.velmoraproj");
}

TEST_F(ProjectTest, TextsWithMarkupCharactersSurviveASaveAndALoad) {
    Project* p = create("odd", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    // "&amp;" is part of the value itself. It must return as these five characters, which fails if
    // the text is escaped too little on saving or decoded twice on loading.
    const std::string define = "A=\"<x>\",B=&amp;";
    p->getActiveConfiguration()->setOption("Compiler", "define", define);
    // XML readers turn a plain CR LF in a text into a single LF, so the carriage return needs care
    // to come back.
    p->getActiveConfiguration()->setOption("Linker", "directives", "LOCATE CODE AT $0\r\nDEFINE x = 1");
    coretest::writeFile(dir / "a&b.c", "int x;\n");
    File member(dir / "a&b.c");
    member.setFilterKey("<\"key\">");
    p->getFileRegistry()->addFile(member, true);
    RelatedFile doc(dir / "notes & <doc>.txt");
    // No such file was written to the disk; a related file can be listed without existing.
    ASSERT_TRUE(p->getRelatedFiles()->add(doc, true));
    // Setting an option on a configuration does not by itself mark the project modified, and
    // save(false) writes nothing for an unmodified project.
    p->setModified(true);
    ASSERT_TRUE(p->save(false));
    // The path is copied before the release, because the project pointer is not to be used after
    // it.
    const std::string path = p->getPathName();
    // Without the release, the following load might find the project still in memory instead of
    // reading the file.
    config->getProjectRegistry()->releaseProject(path);

    Project* back = load(path);
    ASSERT_NE(back, nullptr);
    // Loading renews the CPU's defines.
    EXPECT_EQ(back->getActiveConfiguration()->optionText("Compiler", "define"), define + ",_VEXAP53,_VEXA");
    EXPECT_EQ(back->getActiveConfiguration()->optionText("Linker", "directives"), "LOCATE CODE AT $0\r\nDEFINE x = 1");
    File f = back->getFileRegistry()->getFile(dir / "a&b.c");
    ASSERT_TRUE(f.checkValid());
    EXPECT_EQ(f.getFilterKey(), "<\"key\">");
    // The path is stored relative to the project's folder and made absolute again on loading, so
    // the list returns the same full path.
    EXPECT_EQ(back->getRelatedFiles()->getPaths(), std::vector<std::string>{dir / "notes & <doc>.txt"});
}

TEST_F(ProjectTest, LoadDropsTheRetiredSRecordFormat) {
    Project* p = create("srec", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    // The retired format is the active configuration's single entry, so nothing remains once it is
    // dropped and OMF695 takes its place.
    p->getActiveConfiguration()->setOption("Linker", "exeform", "SREC");
    // The retired format also has to be recognised by its long name with irregular blanks, and in
    // a list behind another format.
    p->findConfiguration("Release")->setOption("Linker", "exeform", "IEEE 695,Motorola  S - Records");
    p->setModified(true);
    ASSERT_TRUE(p->save(false));
    const std::string path = p->getPathName();
    config->getProjectRegistry()->releaseProject(path);
    Project* back = load(path);
    ASSERT_NE(back, nullptr);
    // The active configuration's new value goes to every configuration.
    EXPECT_EQ(back->findConfiguration("Debug")->optionText("Linker", "exeform"), "OMF695");
    EXPECT_EQ(back->findConfiguration("Release")->optionText("Linker", "exeform"), "OMF695");
    EXPECT_TRUE(lines.saw("Motorola S-Records exutable format no longer supported."));
}

TEST_F(ProjectTest, BadTemplatesAbortTheCreation) {
    // The real installation is remembered for two reasons: the shipped template is read from it
    // below, and the variable has to be set back.
    const std::string home = std::getenv("VELMORA_HOME");
    const std::filesystem::path install = dir / "install";
    std::filesystem::create_directories(install / "config");
    ::setenv("VELMORA_HOME", install.c_str(), 1);
    // Sets the variable back in its destructor, so this happens even when a failed ASSERT leaves
    // the test early. Later tests in the same process would otherwise start from the bare
    // installation.
    struct Restore {
        std::string home;
        ~Restore() { ::setenv("VELMORA_HOME", home.c_str(), 1); }
    } restore{home};

    // The new config folder is still empty, so there are no templates to load and the creation
    // stops at its first step.
    EXPECT_EQ(create("none", "Standard", "Executable", "VexaP53"), nullptr);
    EXPECT_TRUE(lines.saw("Unable to load default configuration information.  Project create aborted."));

    std::string templates = coretest::readFile(home + "/config/projects.config");
    const std::string anchor = "<option name=\"debug\">true</option>";
    // Guards the next line: replace with npos as its position would throw instead of giving a
    // clear failure.
    ASSERT_NE(templates.find(anchor), std::string::npos);
    // Just the first match is changed. It turns a valid override into one for an option that does
    // not exist, which the creation must refuse.
    templates.replace(templates.find(anchor), anchor.size(), "<option name=\"nosuch\">1</option>");
    coretest::writeFile((install / "config" / "projects.config").string(), templates);
    EXPECT_EQ(create("bad", "Standard", "Executable", "VexaP53"), nullptr);
    // Two messages are expected: this one names the tool, option and configuration at fault, and
    // the next one says that the creation was given up.
    EXPECT_TRUE(lines.saw("Unable to override [General:nosuch] for configuration 'Debug'"));
    EXPECT_TRUE(lines.saw("Unable to initialize default configuration information.  Project create aborted."));
}

TEST_F(ProjectTest, FlashProgrammerSettingsLiveInTheActiveConfiguration) {
    FlashDataExtension flash;
    bool on = true;
    // The settings have no storage of their own, so reading fails while there is no active
    // configuration to hold them.
    EXPECT_FALSE(flash.getSnEnable(on));  // no project open
    Project* p = create("flash", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    XIFlashDataExtension* registered = Core::acquire()->getFlashDataExtension();
    // Shows that the extension known to the core is of this module's class, not some other
    // implementation.
    EXPECT_NE(dynamic_cast<FlashDataExtension*>(registered), nullptr);
    // Balances the acquire above.
    Core::release();

    // Cleared so that the check further down proves that setSn itself marks the project modified.
    p->setModified(false);
    ASSERT_TRUE(flash.setSn(XuInt96(0x1234u)));
    // The number is stored as 24 hexadecimal digits, 4 bits each for 96 bits: 20 zeros and then
    // "1234".
    EXPECT_EQ(p->getActiveConfiguration()->optionText("FlashProgrammer", "sn"), std::string(20, '0') + "1234");
    XuInt96 sn;
    ASSERT_TRUE(flash.getSn(sn));
    EXPECT_EQ(sn, XuInt96(0x1234u));
    EXPECT_TRUE(p->isModified());

    // Starts at a value other than the one stored, so 16 can only come from getOffset.
    std::int32_t offset = 77;
    ASSERT_TRUE(flash.setOffset(16));
    ASSERT_TRUE(flash.getOffset(offset));
    EXPECT_EQ(offset, 16);

    // The image files are project files filed under "flash".
    XFlashData* data = config->getFlashData();
    // Registered so that setFlashFiles on the core's flash data reaches this extension and through
    // it the project.
    data->addExtension(&flash);
    data->setFlashFiles(dir / "image.hex");
    std::vector<std::string> files;
    ASSERT_TRUE(flash.getFlashFiles(files));
    EXPECT_EQ(files, std::vector<std::string>{dir / "image.hex"});
    // Adding a file that is already listed succeeds without making a second entry.
    EXPECT_TRUE(flash.addFlashFile(dir / "image.hex", false));
    flash.getFlashFiles(files);
    // The vector still held one entry from the earlier call, so a size of 1 also shows that
    // getFlashFiles replaces the content instead of appending to it.
    EXPECT_EQ(files.size(), 1u);
    // The extension is a local object and has to be unregistered before it is destroyed.
    data->removeExtension(&flash);
}

TEST_F(ProjectTest, TargetAndDebugToolSelection) {
    Project* p = create("sel", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    XtTargetRegistry* targets = config->getTargetRegistry();
    XDebugToolRegistry* tools = config->getDebugToolRegistry();

    // A target of another CPU gives way to the CPU's default target.
    cfg->setOption("Debugger", "target", "VexaR26_Eval");
    p->selectTargetAndDebugTool();
    EXPECT_EQ(cfg->optionText("Debugger", "target"), "VexaP53_Eval");
    // The replacement goes to both places, the option and the registry, so the two can't disagree.
    EXPECT_EQ(targets->getCurrentTargetName(), "VexaP53_Eval");

    // A debug tool that is gone, with none current, becomes the default.
    tools->setCurrentTool("");
    cfg->setOption("Debugger", "debugtool", "Vanished");
    // Cleared so that the flag checked below can only come from the switch to the default tool.
    p->setModified(false);
    p->activateDebugTool();
    EXPECT_TRUE(
        lines.saw("The debug tool selected, Vanished, is no longer available.  Selecting the default "
                  "debug tool Simulator"));
    EXPECT_EQ(cfg->optionText("Debugger", "debugtool"), "Simulator");
    EXPECT_EQ(tools->getCurrentToolName(), "Simulator");
    // The default replaces the stored name, so the project has to count as changed for the new
    // choice to be saved.
    EXPECT_TRUE(p->isModified());

    // The same target in other letter case changes nothing.
    p->setModified(false);
    cfg->setOption("Debugger", "target", "vexap53_eval");
    // The registry holds "VexaP53_Eval" and the option "vexap53_eval"; activating must take them
    // for the same target and not report a change.
    p->activateTarget();
    EXPECT_FALSE(p->isModified());

    // A library has no target or debug tool: only its CPU is made current.
    p->m_type = Project::TYPE_STATIC_LIBRARY;
    // Emptied so that any target chosen for the library would show up in the option.
    cfg->setOption("Debugger", "target", "");
    p->selectTargetAndDebugTool();
    EXPECT_EQ(cfg->optionText("Debugger", "target"), "");
}
