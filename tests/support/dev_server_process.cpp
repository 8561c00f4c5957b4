/*
 * Starts the development server's program with its two output streams sent to files, and leaves
 * waiting for it or ending it to the caller.
 */
#include "support/dev_server_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace vmtest {

pid_t spawnDevserver(
    const std::vector<std::string>& args, const std::string& errPath, const std::string& outPath)
{
    const std::string program = VM_BINARY_DIR "/tools/devserver/devserver";
    std::vector<std::string> line = {program};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `line`, which must stay unchanged until the spawn.
    for (std::string& arg : line)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // A failed spawn may leave any value in `pid`, so -1 is set again.
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

}  // namespace vmtest
