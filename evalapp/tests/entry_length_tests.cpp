// The register view's entry boxes: a paste longer than the box takes is refused whole, never cut
// to fit (a cut "256" would be written as 0x25).
#include <gtest/gtest.h>

#include <QLineEdit>

#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/tests/app_fixture.h"

namespace qx::app::testing {
namespace {

class EntryLengthTest : public AppTest {};

TEST_F(EntryLengthTest, APasteLongerThanTheBoxIsRefusedWhole)
{
    ReadWriteTab& rw = startUp().readWriteTab();
    const struct {
        QLineEdit* box;
        const char* before;
        const char* paste;
        const char* after;
    } cases[] = {
        {rw.Text6, "00", "256", "00"},                                // hex box: two characters
        {rw.Text6, "00", "A5", "A5"},   {rw.Text6, "A5", "6", "A5"},  // a third character typed into a full box
        {rw.Text7, "00", "1024", "00"},                               // decimal box: three characters
        {rw.Text7, "00", "255", "255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box->objectName().toStdString()) + " " + c.paste);
        c.box->setText(c.before);
        if (std::string(c.before) == "00") c.box->selectAll();
        else c.box->end(false);
        c.box->insert(c.paste);  // as a paste or a key press does
        EXPECT_EQ(c.box->text().toStdString(), c.after);
    }
}

}  // namespace
}  // namespace qx::app::testing
