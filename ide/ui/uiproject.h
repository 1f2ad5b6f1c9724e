// The open project as the windows see it: the project registry's active
// project when it is a Project, else none.
#pragma once

class Project;

Project* activeProject();
// True when the project registry's active project is a Project.
bool isProjectOpen();
