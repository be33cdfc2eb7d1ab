// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a Windows program with an anonymous Windows pipe as its standard input, the way a
// Windows front end starts an engine, and copies this process's own standard input into that
// pipe until it ends. Under Wine a program started straight from a Unix shell gets a Unix pipe,
// on which PeekNamedPipe is not supported; through the relay the engine sees a real pipe.
// Usage: pipe_relay.exe <program> [arguments...]; exits with the program's exit code.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Quotes one argument for the program's command line so that its parser gets it back whole.
void appendQuoted(std::string& commandLine, const char* argument) {
    commandLine += '"';
    int backslashes = 0;
    for (const char* c = argument; *c != '\0'; ++c) {
        if (*c == '\\') {
            ++backslashes;
            continue;
        }
        if (*c == '"') backslashes = backslashes * 2 + 1;
        commandLine.append(static_cast<std::size_t>(backslashes), '\\');
        backslashes = 0;
        commandLine += *c;
    }
    commandLine.append(static_cast<std::size_t>(backslashes * 2), '\\');
    commandLine += '"';
}

HANDLE inheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS) == 0) {
        return nullptr;
    }
    return copy;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pipe_relay <program> [arguments...]\n");
        return 2;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        appendQuoted(commandLine, argv[i]);
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE feed = nullptr;
    if (CreatePipe(&childInput, &feed, &inherit, 0) == 0) {
        std::fprintf(stderr, "pipe_relay: CreatePipe failed (%lu)\n", GetLastError());
        return 2;
    }
    SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = inheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = inheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
    PROCESS_INFORMATION child{};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child) == 0) {
        std::fprintf(stderr, "pipe_relay: cannot start %s (%lu)\n", argv[1], GetLastError());
        return 2;
    }
    CloseHandle(childInput);
    if (startup.hStdOutput != nullptr) CloseHandle(startup.hStdOutput);
    if (startup.hStdError != nullptr) CloseHandle(startup.hStdError);
    CloseHandle(child.hThread);

    HANDLE source = GetStdHandle(STD_INPUT_HANDLE);
    char chunk[4096];
    DWORD received = 0;
    while (ReadFile(source, chunk, sizeof chunk, &received, nullptr) != 0 && received > 0) {
        DWORD written = 0;
        DWORD offset = 0;
        while (offset < received &&
               WriteFile(feed, chunk + offset, received - offset, &written, nullptr) != 0) {
            offset += written;
        }
        if (offset < received) break;  // the program closed its input
    }
    CloseHandle(feed);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 2;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);
    return static_cast<int>(exitCode);
}
