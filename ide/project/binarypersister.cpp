// The legacy project file.
#include "binarypersister.h"

bool BinaryProjectPersister::readProjectInfo(const std::string&) { return false; }

bool BinaryProjectPersister::load(XIProject*, const std::string&) { return false; }
