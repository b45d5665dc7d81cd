/*
 * Makes real windows of one class whose procedure counts WM_ENABLE messages, and starts this same
 * program again to get a window in another process. Creation goes through create(), which
 * registers the class on first use and remembers the handle; destroyAll() later clears handles and
 * counts together. main() chooses the role: with "--window TITLE" it serves one window until the
 * process is ended, otherwise it runs the tests. The handles and counts have no lock, so windows
 * are to be made and used on one thread.
 */
#include "TestWindows.h"
#include "tests/SelectedTests.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace testwin {

namespace {

const WCHAR kClass[] = L"LimnexTestWindow";

// Keyed by handle, with an entry only once a first message has come.
std::map<HWND, int> enableCounts;
std::vector<HWND> created;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENABLE) ++enableCounts[window];
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    // A failed registration leaves the flag false, so the next window tries again.
    registered = RegisterClassW(&windowClass) != 0;
}

HWND create(const std::wstring& title, DWORD style, HWND parentOrOwner) {
    registerClass();
    HWND window = CreateWindowExW(0, kClass, title.c_str(), style, 10, 10, 300, 200, parentOrOwner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window) created.push_back(window);
    return window;
}

// The other process's side: its window, and its messages until it is ended.
int runOtherWindow(const std::wstring& title) {
    if (!create(title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr)) return 1;
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. The window
    // procedure posts no WM_QUIT, so normally the process is terminated while waiting here.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

} // namespace

HWND createWindow(const std::wstring& title, HWND owner, bool enabled) {
    // Disabled through its style, the window starts that way without a WM_ENABLE, and its count
    // stays 0.
    HWND window = create(title, WS_OVERLAPPEDWINDOW | WS_VISIBLE | (enabled ? 0 : WS_DISABLED), owner);
    EXPECT_NE(window, nullptr) << GetLastError();
    return window;
}

HWND createChild(HWND parent, const std::wstring& title) {
    // WS_CHILD makes the handle passed on a parent; without that style create() would make it an
    // owner.
    HWND window = create(title, WS_CHILD | WS_VISIBLE, parent);
    EXPECT_NE(window, nullptr) << GetLastError();
    return window;
}

int enableMessages(HWND window) {
    auto found = enableCounts.find(window);
    return found == enableCounts.end() ? 0 : found->second;
}

void destroyAll() {
    // Newest first, so owned and child windows go before the window they hang on. Destroying an
    // owner or parent takes its dependents along, and a test may have closed some itself, hence
    // the IsWindow check.
    for (auto at = created.rbegin(); at != created.rend(); ++at)
        if (IsWindow(*at)) DestroyWindow(*at);
    created.clear();
    // The system can give a destroyed window's handle to a new one, which would inherit the old
    // count.
    enableCounts.clear();
}

void saveScreenshot(HWND window, const std::string& name) {
    WCHAR program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder = program;
    // A program at C:\build\tests\t.exe gives C:\build\tests\..\screenshots, that is
    // C:\build\screenshots.
    folder = folder.substr(0, folder.find_last_of(L'\\')) + L"\\..\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);

    RECT area = {};
    ASSERT_TRUE(GetWindowRect(window, &area));
    int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copied from the screen, so the window must be visible, and whatever covers it is in the
    // picture.
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(memory, previous);

    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // Bitmap rows are padded to a multiple of four bytes: a width of 301 needs 903 bytes and gets
    // 904, a width of 300 needs just 900.
    DWORD rowBytes = (DWORD(width) * 3 + 3) & ~3u;
    std::vector<BYTE> pixels(size_t(rowBytes) * height);
    GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = DWORD(file.bfOffBits + pixels.size());
    // Widened character by character, which is right for ASCII names only.
    std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".bmp";
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(out, &file, sizeof file, &written, nullptr);
    WriteFile(out, &info, sizeof info, &written, nullptr);
    WriteFile(out, pixels.data(), DWORD(pixels.size()), &written, nullptr);
    CloseHandle(out);
}

OtherProcess::OtherProcess(const std::wstring& title) {
    WCHAR program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The quotes keep a title with spaces one argument, so that main() sees three. A title must
    // hold no quote itself.
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --window \"" + title + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &m_process)) {
        ADD_FAILURE() << "the other process did not start: " << GetLastError();
        return;
    }
    WaitForInputIdle(m_process.hProcess, 10000);
    // Up to 200 tries, 50 ms apart, give the window about ten seconds to appear.
    for (int attempt = 0; attempt < 200 && !m_window; ++attempt) {
        HWND found = FindWindowW(kClass, title.c_str());
        DWORD process = 0;
        // A window of this process can have the same class and title, so the process id decides.
        if (found && GetWindowThreadProcessId(found, &process) && process == m_process.dwProcessId)
            m_window = found;
        else
            Sleep(50);
    }
    EXPECT_NE(m_window, nullptr) << "the other process shows no window";
}

OtherProcess::~OtherProcess() {
    // After a failed start there is nothing to end or close.
    if (!m_process.hProcess) return;
    TerminateProcess(m_process.hProcess, 0);
    // Termination is asynchronous; waiting keeps the window from lingering into the next test.
    WaitForSingleObject(m_process.hProcess, 10000);
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

} // namespace testwin

int main(int argc, char** argv) {
    // Decided before GoogleTest starts, so the second process runs no tests.
    if (argc == 3 && std::string(argv[1]) == "--window") {
        std::string title = argv[2];
        return testwin::runOtherWindow(std::wstring(title.begin(), title.end()));
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The runs are registered by name filters: a pattern that selects nothing is a test that left the run.
    return limnex::test::runSelectedTests();
}
