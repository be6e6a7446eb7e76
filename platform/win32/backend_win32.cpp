// Windows backend: one Win32 window, full screen, the indexed picture drawn with StretchDIBits
// (nearest neighbour), keys from WM_KEYDOWN and WM_CHAR. Nothing but the system's own DLLs.
#include "platform/backend.h"
#include "platform/changed_rows.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/keymap.h"
#include "platform/palette.h"
#include "platform/scale.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

constexpr wchar_t kClassName[] = L"odhad";
constexpr wchar_t kTitle[] = L"Odhad";
constexpr int kIconResource = 1; // in odhad.rc

HWND window = nullptr;
bool fullScreen = true;

// Wine takes each configure event of the window manager for the window's new place, also one
// that answers a request made before the last switch; then a window just made full screen can
// end with the size it had as a framed window, and Wine gives up its full-screen state. Full
// screen is the program's own mode, so it puts the window back over the monitor, a few times a
// switch at most (a window manager that never lets it must not keep it busy).
constexpr UINT kKeepFullScreen = WM_APP + 1;
constexpr int kMostRestores = 5;
int restores = 0;
bool restorePosted = false;

// The frame as the program last presented it: its drawn rows are taken over at every present.
uint8_t frame[ScreenWidth * ScreenHeight];

// The client area as the window shows it: the picture scaled by our own code (the same pixels as
// every other backend's, at any scale), black around it, in a DIB section of the client's size.
// A present changes and sends only the rows that changed; WM_PAINT sends what the system asks.
HDC memoryDc = nullptr;
HBITMAP section = nullptr;
HGDIOBJ previousBitmap = nullptr;
uint8_t* sectionBits = nullptr;
int sectionWidth = 0;
int sectionHeight = 0;
PictureScaler scaler;

void FreeSection() {
    if (memoryDc != nullptr) {
        if (previousBitmap != nullptr)
            SelectObject(memoryDc, previousBitmap);
        DeleteDC(memoryDc);
    }
    if (section != nullptr)
        DeleteObject(section);
    memoryDc = nullptr;
    section = nullptr;
    previousBitmap = nullptr;
    sectionBits = nullptr;
    sectionWidth = sectionHeight = 0;
}

std::size_t SectionPitch() {
    return static_cast<std::size_t>(sectionWidth) * 4;
}

// Makes the section fit the client area, painted whole, when the area's size changed: true when
// it did. The section stays null when there is nothing to show (a minimised window) or it cannot
// be made.
bool FitSection() {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (section != nullptr && width == sectionWidth && height == sectionHeight)
        return false;
    FreeSection();
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    memoryDc = CreateCompatibleDC(nullptr);
    section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memoryDc == nullptr || section == nullptr || bits == nullptr) {
        FreeSection();
        return false;
    }
    previousBitmap = SelectObject(memoryDc, section);
    sectionBits = static_cast<uint8_t*>(bits);
    sectionWidth = width;
    sectionHeight = height;
    // A 32-bit DIB's pixel is 0x00RRGGBB, as the palette's entries are.
    PrepareScaler(scaler, FitPicture(width, height), kPalette);
    ScaleAll(scaler, frame, sectionBits, SectionPitch(), width, height, 0);
    return true;
}

void Send(HDC dc, int x, int y, int width, int height) {
    if (memoryDc != nullptr && width > 0 && height > 0)
        BitBlt(dc, x, y, width, height, memoryDc, x, y, SRCCOPY);
}

// WM_PAINT: what the system asks for, from the section.
void Paint(HDC dc, const RECT& area) {
    FitSection();
    Send(dc, area.left, area.top, area.right - area.left, area.bottom - area.top);
}

// The changed rows, each run of them scaled into the section and sent.
void ShowRows(const ChangedRows& changed) {
    if (window == nullptr || IsIconic(window))
        return;
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    if (FitSection()) {
        Send(dc, 0, 0, sectionWidth, sectionHeight); // made anew, and so painted whole
    } else if (section != nullptr) {
        GdiFlush(); // GDI is done with the section before it is written
        const PictureScale& fit = scaler.fit;
        for (int r = changed.first, end; NextRowRun(changed.row, r, changed.last, end);
             r = end + 1) {
            ScaleRows(scaler, frame, r, end, sectionBits, SectionPitch());
            const int top = PictureRowTop(r, fit);
            Send(dc, fit.x, fit.y + top, fit.width, PictureRowTop(end + 1, fit) - top);
        }
    }
    ReleaseDC(window, dc);
    GdiFlush(); // on the screen now, not when GDI's batch fills
}

RECT MonitorArea(bool workArea) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                         : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info))
        return workArea ? info.rcWork : info.rcMonitor;
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// A borderless window over the whole monitor, as the screen of a full-screen program.
void EnterFullScreen() {
    const RECT area = MonitorArea(false);
    fullScreen = true;
    SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
}

bool CoversMonitor() {
    RECT rect{};
    const RECT area = MonitorArea(false);
    return GetWindowRect(window, &rect) && EqualRect(&rect, &area);
}

// Once the messages already waiting have been handled: a full-screen window that something else
// moved off the monitor goes back.
void KeepFullScreenSoon() {
    if (window != nullptr && fullScreen && !restorePosted && restores < kMostRestores &&
        !IsIconic(window) && !CoversMonitor())
        restorePosted = PostMessageW(window, kKeepFullScreen, 0, 0) != 0;
}

// Wine confines the pointer to a window that covers the screen, and keeps it confined after the
// window has left full screen: the first click on the frame's buttons then goes to that
// confinement, not to the frame. ClipCursor(nullptr) alone changes nothing there (the confinement
// is the whole screen, as no confinement is); a clip one pixel short of the screen, away from the
// pointer, and then none end it. On Windows the pointer stays where it is either way.
void ReleasePointer() {
    const RECT all{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                   GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                   GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    POINT pointer{all.left, all.top};
    GetCursorPos(&pointer);
    RECT almost = all;
    if (pointer.x < all.right - 1)
        almost.right -= 1;
    else
        almost.left += 1;
    ClipCursor(&almost);
    ClipCursor(nullptr);
}

// A framed window, centred in the monitor's usable area: twice the picture where that fits,
// else the picture's own size, else as large as fits there.
void EnterWindow() {
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const RECT work = MonitorArea(true);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    RECT frameSize{0, 0, 0, 0};
    AdjustWindowRectEx(&frameSize, kStyle, FALSE, 0);
    const int frameWidth = frameSize.right - frameSize.left;
    const int frameHeight = frameSize.bottom - frameSize.top;

    // The shared window rule, but at most twice the picture.
    int width = 0;
    int height = 0;
    PictureWindowSize(workWidth - frameWidth, workHeight - frameHeight, width, height);
    width = std::min(width, 2 * ScreenWidth);
    height = std::min(height, 2 * ScreenHeight);
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    fullScreen = false;
    SetWindowLongPtrW(window, GWL_STYLE, kStyle);
    SetWindowPos(window, HWND_NOTOPMOST, work.left + (workWidth - outerWidth) / 2,
                 work.top + (workHeight - outerHeight) / 2, outerWidth, outerHeight,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
    ReleasePointer();
}

void ToggleFullScreen() {
    restores = 0;
    if (fullScreen)
        EnterWindow();
    else
        EnterFullScreen();
    InvalidateRect(window, nullptr, FALSE);
}

[[noreturn]] void Quit() {
    BackendHalt(0);
}

bool Held(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// AltGr, which Windows reports as left Ctrl with right Alt, is only a way of typing characters.
bool AltGrHeld() {
    return Held(VK_RMENU) && Held(VK_LCONTROL);
}

keymap::Modifiers NativeModifiers() {
    keymap::Modifiers modifiers;
    modifiers.altGr = AltGrHeld();
    modifiers.ctrl = !modifiers.altGr && Held(VK_CONTROL);
    modifiers.alt = !modifiers.altGr && Held(VK_MENU);
    modifiers.system = Held(VK_LWIN) || Held(VK_RWIN);
    return modifiers;
}

// The ten keys of the number row: scan codes 2 to 11 on every layout, and the virtual keys
// '1' to '0' on the layouts that Windows ships (Wine gives the scan codes of some layouts' keys
// its own numbers, but their virtual keys right).
keymap::Key RowKey(const MSG& message) {
    const auto flags = static_cast<unsigned>(message.lParam >> 16);
    const unsigned scanCode = flags & 0xFF;
    if ((flags & KF_EXTENDED) == 0 && scanCode >= 2 && scanCode <= 11)
        return keymap::RowKey(static_cast<int>(scanCode - 1) % 10);
    if (message.wParam >= '0' && message.wParam <= '9')
        return keymap::RowKey(static_cast<int>(message.wParam - '0'));
    return keymap::Key::None;
}

// The named key of a key press. With NumLock off the keypad gives the arrows and the keys beside
// them as well.
keymap::Key NativeKey(const MSG& message) {
    if (keymap::Key row = RowKey(message); row != keymap::Key::None)
        return row;
    const auto key = static_cast<int>(message.wParam);
    if (key >= VK_F1 && key <= VK_F12)
        return keymap::FunctionKey(1 + (key - VK_F1));
    switch (key) {
    case VK_RETURN: // the keypad's Enter too
        return keymap::Key::Enter;
    case VK_ESCAPE:
        return keymap::Key::Esc;
    case VK_BACK:
        return keymap::Key::Backspace;
    case VK_TAB:
        return keymap::Key::Tab;
    case VK_UP:
        return keymap::Key::Up;
    case VK_DOWN:
        return keymap::Key::Down;
    case VK_LEFT:
        return keymap::Key::Left;
    case VK_RIGHT:
        return keymap::Key::Right;
    case VK_DELETE:
        return keymap::Key::Delete;
    case VK_HOME:
        return keymap::Key::Home;
    case VK_END:
        return keymap::Key::End;
    case VK_PRIOR:
        return keymap::Key::PageUp;
    case VK_NEXT:
        return keymap::Key::PageDown;
    case VK_INSERT:
        return keymap::Key::Insert;
    default:
        return keymap::Key::None;
    }
}

void Push(const keymap::Result& result) {
    for (uint8_t i = 0; i < result.count; ++i)
        KeyboardPush(result.codes[i]);
}

// A key press (WM_KEYDOWN or WM_SYSKEYDOWN), before it is translated. Everything printable comes
// from WM_CHAR instead, except the number row, which gives its digit whatever the layout and
// Shift say. True when the press gave its codes itself: then no character may follow (the number
// row's sign on the layout, Enter's control character), and the system has nothing to do with
// it. Any other press goes on as usual, so that the system keeps its shortcuts (Alt+F4, Alt+Tab).
bool TakeKey(const MSG& message) {
    const bool repeated = (message.lParam & (1L << 30)) != 0;
    const keymap::Key key = NativeKey(message);
    const keymap::Modifiers held = NativeModifiers();
    if (keymap::SwitchesFullScreen(key, held, repeated))
        ToggleFullScreen();
    const keymap::Result result =
        keymap::KeyCodes(key, held, repeated, keymap::Surrounding::WindowsDesktop);
    Push(result);
    return result.outcome == keymap::Outcome::Codes;
}

// A typed character (UTF-16), in the Kamenicky code page; control characters came as keys.
void Character(WPARAM unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return;
    Push(keymap::TextCodes(static_cast<char32_t>(unit), NativeModifiers(),
                           keymap::Surrounding::WindowsDesktop));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        Quit();
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        if (dc != nullptr && window != nullptr)
            Paint(dc, paint.rcPaint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr); // the program is driven by the keyboard alone
            return TRUE;
        }
        break;
    case WM_CHAR:
        Character(wParam);
        return 0;
    case WM_DISPLAYCHANGE:
        if (fullScreen) {
            restores = 0;
            EnterFullScreen();
        }
        return 0;
    case WM_WINDOWPOSCHANGED:
        KeepFullScreenSoon();
        break; // on to WM_MOVE and WM_SIZE
    case kKeepFullScreen:
        restorePosted = false;
        if (fullScreen && !IsIconic(hwnd) && !CoversMonitor()) {
            ++restores;
            EnterFullScreen();
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_DPICHANGED:
        if (!fullScreen) {
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            EnterFullScreen();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Writes to the console the program was started from, if any: a program with a window has no
// console of its own, but a line meant for one should not vanish.
void WriteLine(const std::string& utf8) {
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    const bool redirected = out != nullptr && out != INVALID_HANDLE_VALUE &&
                            GetFileType(out) != FILE_TYPE_UNKNOWN && !GetConsoleMode(out, &mode);
    if (redirected) {
        DWORD written = 0;
        WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        return;
    }
    bool ownHandle = false;
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return; // started without a console: nobody could read the line
        out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return;
        ownHandle = true;
    }
    // The console takes UTF-16, whatever its code page.
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    if (ownHandle)
        CloseHandle(out);
}

// The next message to handle. Key messages stay in the queue while the key buffer could not take
// their codes (two for an extended key): they wait there rather than being dropped.
bool NextMessage(MSG& message) {
    if (KeyboardRoom() >= 2)
        return PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
    return PeekMessageW(&message, nullptr, 0, WM_KEYFIRST - 1, PM_REMOVE) != 0 ||
           PeekMessageW(&message, nullptr, WM_KEYLAST + 1, 0xFFFF, PM_REMOVE) != 0;
}

void DestroyAll() {
    if (window != nullptr) {
        HWND old = window;
        window = nullptr;
        DestroyWindow(old);
    }
    FreeSection();
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

} // namespace

bool BackendOpen() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    std::memset(frame, 0, sizeof frame);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW; // the picture moves when the size changes
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0)
        return false;

    const RECT area = MonitorArea(false);
    if (area.right <= area.left || area.bottom <= area.top) {
        UnregisterClassW(kClassName, instance);
        return false;
    }
    window = CreateWindowExW(0, kClassName, kTitle, WS_POPUP, area.left, area.top,
                             area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                             instance, nullptr);
    if (window == nullptr) {
        UnregisterClassW(kClassName, instance);
        return false;
    }
    fullScreen = true;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    UpdateWindow(window);
    return true;
}

void BackendClose() {
    DestroyAll();
}

void BackendPresent(const uint8_t* framebuffer, const DrawnRows& drawn) {
    ChangedRows changed;
    TakeChangedRows(frame, framebuffer, drawn, changed);
    if (changed.Any())
        ShowRows(changed);
}

void BackendPump(int timeoutMs) {
    if (window == nullptr) {
        // No window, so no key can ever come: wait without spinning.
        if (timeoutMs != 0)
            Sleep(timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 100);
        return;
    }
    // Asleep in the kernel until a message comes (or the time is up): no timer runs.
    if (timeoutMs != 0)
        MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs > 0 ? DWORD(timeoutMs) : INFINITE,
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (window != nullptr && NextMessage(message)) {
        if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && TakeKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void BackendHalt(int code) {
    DestroyAll();
    ExitFlushed(code);
}

void BackendConsoleLine(std::string_view line) {
    WriteLine(ConsoleLineUtf8(line, "\r\n"));
}
