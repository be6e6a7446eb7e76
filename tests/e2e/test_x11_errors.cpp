// Which X errors the window backend lets pass and which still end the program, made to happen on
// a real display: requests about windows that another client has just destroyed (as SDL's own
// requests about a window manager's frame can be when the frame goes during a change of
// resolution), and an error of another kind.
#include "platform/sdl/x11_desktop.h"
#include "tests/e2e/xvfb_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Before the X headers, whose None is a macro.
std::unique_ptr<e2e::XvfbSession> BareDisplay() {
    return std::make_unique<e2e::XvfbSession>(640, 480, e2e::XvfbSession::Manager::None);
}

} // namespace

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The backend's connection with its window, as the program has them, and a second client.
class X11Errors : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = BareDisplay();
        setenv("DISPLAY", session_->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        x11::ToleratePassedWakeUps();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("Odhad", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        ASSERT_TRUE(x11::Attach(window_));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(window_, &info), SDL_TRUE);
        display_ = info.info.x11.display;
        own_ = info.info.x11.window;
        other_ = XOpenDisplay(session_->Display().c_str());
        ASSERT_NE(other_, nullptr);
    }

    void TearDown() override {
        if (other_ != nullptr)
            XCloseDisplay(other_);
        // A window another client destroyed is left to the connection's end, as the program
        // leaves it.
        if (window_ != nullptr && !x11::WindowGone()) {
            x11::Detach();
            SDL_DestroyWindow(window_);
            SDL_Quit();
        }
    }

    // A window of the second client's that is gone by the time the backend's request about it
    // reaches the server.
    Window GoneWindow() {
        Window gone = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 10, 10, 0, 0, 0);
        XSync(other_, False);
        XDestroyWindow(other_, gone);
        XSync(other_, False);
        return gone;
    }

    std::unique_ptr<e2e::XvfbSession> session_;
    SDL_Window* window_ = nullptr;
    Display* display_ = nullptr;
    Window own_ = 0;
    Display* other_ = nullptr;
};

struct Request {
    const char* name;
    std::function<void(Display*, Window)> make;
};

void PrintTo(const Request& r, std::ostream* out) {
    *out << r.name;
}

const Request kRequests[] = {
    {"TranslateCoords",
     [](Display* d, Window w) {
         int x = 0;
         int y = 0;
         Window child = 0;
         XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
     }},
    {"GetWindowAttributes",
     [](Display* d, Window w) {
         XWindowAttributes attributes{};
         XGetWindowAttributes(d, w, &attributes);
     }},
    {"QueryTree",
     [](Display* d, Window w) {
         Window rootOf = 0;
         Window parent = 0;
         Window* children = nullptr;
         unsigned count = 0;
         if (XQueryTree(d, w, &rootOf, &parent, &children, &count) != 0 && children != nullptr)
             XFree(children);
     }},
    {"ChangeWindowAttributes",
     [](Display* d, Window w) { XSelectInput(d, w, StructureNotifyMask); }},
};

class AboutAnotherClientsGoneWindow : public X11Errors,
                                      public ::testing::WithParamInterface<Request> {};

TEST_P(AboutAnotherClientsGoneWindow, PassesAndLeavesTheProgramsWindowAlone) {
    GetParam().make(display_, GoneWindow());
    // The error comes back here; the default handler would end the test with 1.
    XSync(display_, False);
    EXPECT_FALSE(x11::WindowGone());
    // The connection still works.
    XWindowAttributes attributes{};
    EXPECT_NE(XGetWindowAttributes(display_, own_, &attributes), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, AboutAnotherClientsGoneWindow, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Errors, TheProgramsOwnWindowDestroyedFromOutsideEndsAsOnACloseRequest) {
    XDestroyWindow(other_, own_);
    XSync(other_, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, own_, &attributes);
    XSync(display_, False);
    EXPECT_TRUE(x11::WindowGone());
}

// Any other error is a fault, and still goes to the X library's default: the message and exit 1.
TEST_F(X11Errors, AnErrorOfAnotherKindStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XGetAtomName(display_, static_cast<Atom>(0x1fffffff));
            XSync(display_, False);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "BadAtom");
}

} // namespace
