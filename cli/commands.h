#pragma once
// The commands of reriradi-cli. Each takes the whole argument vector and the index of its
// first own argument, and returns the process's exit code.

namespace rr::cli {

int RunCompile(int argc, char** argv, int first);
int RunDetect(int argc, char** argv, int first);
int RunBatch(int argc, char** argv, int first);
int RunEncode(int argc, char** argv, int first);
int RunSample(int argc, char** argv, int first);
int RunPublish(int argc, char** argv, int first);

}  // namespace rr::cli
