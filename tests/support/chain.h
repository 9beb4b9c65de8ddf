#pragma once

#include <string>

// A chain of directories made through descriptors, as deep as no path can
// name: root/name/name/.../leaf, each level one directory "name".
void MakeChain(const std::string& root, int levels, const std::string& name);

// How many levels of directories "name" lie below root before one holding "leaf".
int ChainDepth(const std::string& root, const std::string& name);
