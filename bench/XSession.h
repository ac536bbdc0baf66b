#pragma once
// Whole programs on an X server of their own (Xvfb), driven by real key events through the XTEST
// extension and watched through the DAMAGE extension: what a user waits for, from a key press to
// the end of the repainting it causes, measured the same way for every program.
#include "PrivateXServer.h"

#include <QByteArray>
#include <QFile>
#include <QRect>
#include <QString>

#include <X11/keysym.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace xsession {

using Clock = std::chrono::steady_clock;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One client connection that sends key and pointer events as a keyboard and a mouse would, and
// notes every rectangle of the screen that is drawn.
class Driver {
public:
    explicit Driver(const QString& display)
    {
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_firstKeycode = setup->min_keycode;
        const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, m_firstKeycode, count), nullptr);
        if (!mapping)
            return;
        m_keysymsPerKeycode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        m_keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping));
        std::free(mapping);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!damage || !damage->present || !test || !test->present)
            return;
        m_damageNotify = uint8_t(damage->first_event + XCB_DAMAGE_NOTIFY);
        std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        // Damage to the root window reports every drawing on the screen, in any window.
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(m_connection);
        m_ready = true;
    }
    ~Driver()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool ready() const { return m_ready; }

    // Presses and releases a key, with Control held when asked.
    void key(xcb_keysym_t keysym, bool control = false)
    {
        const auto [code, shifted] = keycodeOf(keysym);
        if (!code)
            return;
        const xcb_keycode_t controlCode = keycodeOf(XK_Control_L).first;
        const xcb_keycode_t shiftCode = keycodeOf(XK_Shift_L).first;
        if (control)
            fake(XCB_KEY_PRESS, controlCode);
        if (shifted)
            fake(XCB_KEY_PRESS, shiftCode);
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
        if (shifted)
            fake(XCB_KEY_RELEASE, shiftCode);
        if (control)
            fake(XCB_KEY_RELEASE, controlCode);
        xcb_flush(m_connection);
    }
    // Types printable ASCII text.
    void type(const QString& text)
    {
        for (const QChar c : text)
            key(c == u' ' ? XK_space : xcb_keysym_t(c.unicode()));
    }
    // Keys go to the window under the pointer: there is no window manager to give the focus.
    void movePointer(const QPoint& to)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(to.x()),
                            int16_t(to.y()), 0);
        xcb_flush(m_connection);
    }

    // Turns the wheel under the pointer by clicks, toward the end of the list (button 5), as a
    // user flicks it: every click sent at once.
    void wheelDown(int clicks)
    {
        for (int i = 0; i < clicks; ++i) {
            xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(m_connection);
    }

    // The rectangle of the first shown top-level window whose title holds the text.
    std::optional<QRect> windowTitled(const QString& part)
    {
        std::optional<QRect> found;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i)
            if (isViewable(children[i]) && title(children[i]).contains(part))
                found = geometry(children[i]);
        std::free(tree);
        return found;
    }

    // Waits until the screen has been still for the quiet time (a small rectangle drawn again and
    // again, a blinking text cursor, does not count as movement).
    void settle(int quietMilliseconds = 1500, int limitMilliseconds = 300000)
    {
        watch(Clock::now(), quietMilliseconds, limitMilliseconds);
    }
    // Waits, within the limit, until the condition holds; the screen is watched meanwhile.
    bool waitFor(const std::function<bool()>& condition, int limitMilliseconds = 300000)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMilliseconds);
        while (!condition()) {
            if (Clock::now() > end)
                return false;
            watch(Clock::now(), 100, 100);
        }
        return true;
    }

    struct Drawing {
        Clock::time_point at;
        QRect area;
    };
    // Whether what has been drawn so far (and the screen's state) is the whole answer yet.
    using Answered = std::function<bool(const std::vector<Drawing>& drawn)>;

    // A large drawing (a list, a window) was among them: more than a field echoing a key.
    static bool drewLarge(const std::vector<Drawing>& drawn)
    {
        return std::any_of(drawn.begin(), drawn.end(), [](const Drawing& drawing) {
            return drawing.area.width() * drawing.area.height() > 150 * 150;
        });
    }

    // Sends the input and answers the milliseconds from it to the last drawing it caused, found
    // once the answer is complete (a program may draw something at once and the rest only after
    // its work) and the screen has then been still for the quiet time; -1 when nothing was drawn.
    double respond(const std::function<void()>& input, const Answered& answered = {}, int quietMilliseconds = 1500,
                   int limitMilliseconds = 300000)
    {
        watch(Clock::now(), 0, 0); // what was drawn before the input is not its answer
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + std::chrono::milliseconds(limitMilliseconds);
        input();
        std::vector<Drawing> drawn = watch(start, quietMilliseconds, limitMilliseconds);
        while (answered && !answered(drawn) && Clock::now() < end) {
            const std::vector<Drawing> more = watch(Clock::now(), quietMilliseconds, limitMilliseconds);
            drawn.insert(drawn.end(), more.begin(), more.end());
        }
        std::optional<Clock::time_point> last;
        for (const Drawing& drawing : drawn)
            if (!isBlink(drawing, drawn))
                last = std::max(last.value_or(drawing.at), drawing.at);
        return last ? millisecondsBetween(start, *last) : -1;
    }

private:
    static bool isSmall(const QRect& area) { return area.width() * area.height() <= 40 * 40; }
    // A small rectangle drawn more than once while watching: a blinking cursor.
    static bool isBlink(const Drawing& drawing, const std::vector<Drawing>& all)
    {
        return isSmall(drawing.area) && std::count_if(all.begin(), all.end(), [&](const Drawing& other) {
                                            return other.area == drawing.area;
                                        }) > 1;
    }

    // Collects what is drawn until nothing new has been drawn for the quiet time (a small rectangle
    // drawn again does not count as new) or the limit is reached.
    std::vector<Drawing> watch(Clock::time_point start, int quietMilliseconds, int limitMilliseconds)
    {
        std::vector<Drawing> drawn;
        Clock::time_point lastNew = start;
        const Clock::time_point end = start + std::chrono::milliseconds(limitMilliseconds);
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == m_damageNotify) {
                    const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    const Drawing drawing{
                        Clock::now(), QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height)};
                    const bool again = isSmall(drawing.area) &&
                                       std::any_of(drawn.begin(), drawn.end(),
                                                   [&](const Drawing& other) { return other.area == drawing.area; });
                    if (!again)
                        lastNew = drawing.at;
                    drawn.push_back(drawing);
                }
                std::free(event);
            }
            const Clock::time_point now = Clock::now();
            const Clock::time_point quietEnd = lastNew + std::chrono::milliseconds(quietMilliseconds);
            if (now >= quietEnd || now >= end || xcb_connection_has_error(m_connection))
                return drawn;
            const int timeout = int(millisecondsBetween(now, std::min(quietEnd, end))) + 1;
            ::poll(&wait, 1, timeout);
        }
    }

    std::pair<xcb_keycode_t, bool> keycodeOf(xcb_keysym_t keysym) const
    {
        for (size_t i = 0; m_keysymsPerKeycode && i < m_keysyms.size(); ++i) {
            const size_t column = i % m_keysymsPerKeycode;
            if (m_keysyms[i] == keysym && column < 2)
                return {xcb_keycode_t(m_firstKeycode + i / m_keysymsPerKeycode), column == 1};
        }
        return {0, false};
    }

    void fake(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool isViewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    QString title(xcb_window_t window)
    {
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QString text;
        if (name)
            text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                     xcb_get_property_value_length(name));
        std::free(name);
        return text;
    }

    QRect geometry(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* box =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const QRect rect = box ? QRect(box->x, box->y, box->width, box->height) : QRect();
        std::free(box);
        return rect;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_firstKeycode = 0;
    uint8_t m_keysymsPerKeycode = 0;
    std::vector<xcb_keysym_t> m_keysyms;
    uint8_t m_damageNotify = 0;
    xcb_damage_damage_t m_damage = 0;
    bool m_ready = false;
};

// The resident memory of a process in MiB, from /proc; 0 when it cannot be read.
inline double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

} // namespace xsession
