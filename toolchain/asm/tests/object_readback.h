// An object file the assembler wrote, read back part by part through the
// object-module library with a host that collects its fatal messages.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "objlib.h"

// Opens the object at `path`, reads `parts` in order and closes it; the open
// must succeed and no fatal message may come. Call it through
// ASSERT_NO_FATAL_FAILURE where a failed open must end the test.
template <class Host>
void expect_object_reads_back(const std::string& path, std::initializer_list<int> parts) {
  Host host;
  velmora::objlib::OmContext lib(host);
  velmora::objlib::OmModule* m = lib.open_module(2, path, "rb");
  ASSERT_NE(m, nullptr);
  for (int part : parts) lib.set_part(part, m);
  EXPECT_TRUE(host.fatals.empty()) << host.fatals.front();
  lib.close_module(m);
}
