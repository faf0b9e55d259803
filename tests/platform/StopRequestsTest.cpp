// StopRequestsTest.cpp - a request to end the program runs the tidy-up first, then ends the process as the request would have.
#include "StopRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using velmora::platform::CatchStopRequests;
namespace fs = std::filesystem;

namespace {

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        path = fs::temp_directory_path() / ("velmora-stop-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The child's part: catches the requests with a tidy-up that takes its time (and allocates and
// sleeps, which no signal handler may), says it is ready, then waits for the request.
[[noreturn]] void RunChild(const fs::path& folder) {
    const bool caught = CatchStopRequests([folder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(folder / "tidied") << "arrumado";
    });
    // Once per process: a second handler is refused.
    const bool caughtAgain = CatchStopRequests([] {});
    if (!caught || caughtAgain) std::exit(3);
    std::ofstream(folder / "ready") << "pronto";
#ifdef _WIN32
    // Ctrl+C typed on the console the child has to itself.
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) std::exit(5);
#endif
    std::this_thread::sleep_for(std::chrono::seconds(30));
    std::exit(4);  // no request came
}

}  // namespace

#ifndef _WIN32

namespace {

bool WaitFor(const fs::path& file) {
    for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

}  // namespace

TEST(StopRequestsTest, SignalTidiesUpThenEndsTheProcessBySignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ScratchFolder scratch;
        const pid_t child = fork();
        if (child == 0) RunChild(scratch.path);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(WaitFor(scratch.path / "ready"));
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(fs::exists(scratch.path / "tidied")) << "the process ended before its tidy-up";
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

#else

// The child gets a console of its own (hidden), so that the Ctrl+C it types there reaches no one
// else; the system delivers it on a thread it starts for the event.
TEST(StopRequestsTest, ConsoleEventTidiesUpThenEndsTheProcess) {
    if (const char* folder = std::getenv("VELMORA_TEST_STOP_REQUEST_IN")) {
        SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl+C is not ignored, whatever the test runner set
        RunChild(folder);
    }
    ScratchFolder scratch;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"VELMORA_TEST_STOP_REQUEST_IN", scratch.path.c_str());
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=StopRequestsTest.ConsoleEventTidiesUpThenEndsTheProcess";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableW(L"VELMORA_TEST_STOP_REQUEST_IN", nullptr);
    ASSERT_TRUE(started);
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, 20'000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 9);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the child did not end";
    ASSERT_TRUE(fs::exists(scratch.path / "ready")) << "the child failed before the event, exit code " << code;
    EXPECT_TRUE(fs::exists(scratch.path / "tidied")) << "the process ended before its tidy-up";
    // The child's own exits (3: catching failed, 4: no event came, 5: sending failed) are not the
    // system's: Windows ends a process on Ctrl+C with STATUS_CONTROL_C_EXIT, wine with 0.
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    EXPECT_EQ(code, underWine ? DWORD(0) : DWORD(STATUS_CONTROL_C_EXIT));
}

#endif
