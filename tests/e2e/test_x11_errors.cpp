// Which X errors the window backend lets pass and which still end the program, made to happen on
// a real display: requests about windows that another client has just destroyed (as requests
// about a window manager's frame or check window can be when it goes, during a change of
// resolution or as the window manager ends), and an error of another kind.
#include "platform/x11/x11.h"
#include "tests/e2e/x_server.h"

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

#include <X11/Xlib.h>

namespace {

// The backend's connection with its window, as the program has them, and a second client.
class X11Errors : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = BareDisplay();
        setenv("DISPLAY", session_->Display().c_str(), 1);
        ASSERT_TRUE(x11::Open());
        display_ = x11::Connection();
        own_ = x11::OwnWindow();
        other_ = XOpenDisplay(session_->Display().c_str());
        ASSERT_NE(other_, nullptr);
    }

    void TearDown() override {
        if (other_ != nullptr)
            XCloseDisplay(other_);
        // A window another client destroyed is left to the connection's end, as the program
        // leaves it.
        x11::Close();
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
    EXPECT_FALSE(x11::Gone());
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
    EXPECT_TRUE(x11::Gone());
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
