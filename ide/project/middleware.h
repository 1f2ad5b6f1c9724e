// The peripheral library (Norb) and the real-time kernel (Tavik) as the
// project model and the build reach them: installed when their description
// files ("norb.config", "Tavik.config") are in the installation's
// configuration folder, available for a CPU when that file offers it, and
// the handles through which a configuration's options become defines,
// include folders, link files and project files. The features live in
// features/.
#pragma once
#include "norbdata.h"
#include "tavikdata.h"
