// The program's form controls on a plain window, without a link.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "evalapp/ui/form_controls.h"

namespace qx::app {
namespace {

// Enter and Return press the window's focused command button once, press and release, as Space
// does. With Ctrl or Shift held they are not a press, a key held down presses only once, and on a
// line edit or a button that cannot be pressed the key is left to the window and its controls.
TEST(CommandButtonKeys, EnterAndReturnPressTheFocusedButtonOnce)
{
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
    };
    constexpr Key kReturn{Qt::Key_Return, Qt::NoModifier, false};
    constexpr Key kKeypadEnter{Qt::Key_Enter, Qt::KeypadModifier, false};
    enum class Focus { Button, LineEdit, DisabledButton };
    struct Case {
        const char* name;
        Focus focus;
        std::vector<Key> keys;
        bool pressed;  // the button was pressed, once
        bool taken;    // every key was taken as such a press (none left to the window)
    };
    const Case cases[] = {
        // clang-format off
        {"Return",                         Focus::Button,         {kReturn},                                         true,  true},
        {"keypad Enter",                   Focus::Button,         {kKeypadEnter},                                    true,  true},
        {"Ctrl+Return",                    Focus::Button,         {{Qt::Key_Return, Qt::ControlModifier, false}},    false, false},
        {"Shift+Return",                   Focus::Button,         {{Qt::Key_Return, Qt::ShiftModifier, false}},      false, false},
        {"Ctrl+keypad Enter",              Focus::Button,         {{Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false}}, false, false},
        {"Return held down",               Focus::Button,         {kReturn, {Qt::Key_Return, Qt::NoModifier, true},
                                                                   {Qt::Key_Return, Qt::NoModifier, true}},          true,  true},
        {"keypad Enter held down",         Focus::Button,         {kKeypadEnter,
                                                                   {Qt::Key_Enter, Qt::KeypadModifier, true}},       true,  true},
        {"another key",                    Focus::Button,         {{Qt::Key_Escape, Qt::NoModifier, false}},         false, false},
        {"Return on a line edit",          Focus::LineEdit,       {kReturn},                                         false, false},
        {"keypad Enter on a line edit",    Focus::LineEdit,       {kKeypadEnter},                                    false, false},
        {"Return on a disabled button",    Focus::DisabledButton, {kReturn},                                         false, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* button = new QPushButton("Apply", &window);
        layout->addWidget(edit);
        layout->addWidget(button);
        window.show();
        std::vector<std::string> seen;
        QObject::connect(button, &QPushButton::pressed, [&] { seen.push_back("pressed"); });
        QObject::connect(button, &QPushButton::released, [&] { seen.push_back("released"); });
        QObject::connect(button, &QPushButton::clicked, [&] { seen.push_back("clicked"); });
        QWidget* focus = c.focus == Focus::LineEdit ? static_cast<QWidget*>(edit) : button;
        focus->setFocus();
        ASSERT_EQ(window.focusWidget(), focus);
        if (c.focus == Focus::DisabledButton) button->setEnabled(false);

        for (const Key& k : c.keys) {
            QKeyEvent key(QEvent::KeyPress, k.key, k.modifiers, {}, k.autoRepeat);
            key.ignore();
            EXPECT_EQ(pressFocusedButton(window, key), c.taken) << "auto-repeat " << k.autoRepeat;
            EXPECT_EQ(key.isAccepted(), c.taken) << "auto-repeat " << k.autoRepeat;
        }
        const std::vector<std::string> once{"pressed", "released", "clicked"};
        EXPECT_EQ(seen, c.pressed ? once : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace qx::app
