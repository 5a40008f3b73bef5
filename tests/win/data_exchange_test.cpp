// Data exchange of numbers and text between fields and edits: what is read,
// what is refused, how values are shown, independent of the user's locale.
#include <clocale>
#include <cmath>
#include <string>

#include "win/dialog_test_util.h"

namespace {

using DdxTextTest = HeadlessTest;

// Runs `body` inside a running ExchangeDlg, then ends it.
template <class Body>
void InDialog(backend::HeadlessBackend& hb, ExchangeDlg& dlg, Body body) {
    hb.Step([&dlg, &hb, body] {
        body();
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
    EXPECT_FALSE(win::QuitRequested()) << "the dialog did not end by itself";
}

// Reads one edit with the data exchange. A refusal opens a message box; the
// step queued here answers it once it is up (and does nothing without one).
bool Read(backend::HeadlessBackend& hb, ExchangeDlg& dlg, int id, const std::string& text) {
    dlg.SetDlgItemText(1001, "1");
    dlg.SetDlgItemText(1004, "0");
    dlg.SetDlgItemText(1005, "0");
    dlg.SetDlgItemText(id, text.c_str());
    hb.Step([&hb] {
        CWnd* active = ActiveTopLevel();
        if (active && !dynamic_cast<CDialog*>(active)) hb.Key(VK_RETURN);
    });
    return dlg.UpdateData(TRUE) != FALSE;
}

struct UintCase {
    std::string text;
    bool accepted;
    UINT value;
};

TEST_F(DdxTextTest, UnsignedIsReadWithScanfConversion) {
    const UintCase cases[] = {
        {"50", true, 50},
        {"-5", true, 4294967291u},  // the sign wraps around
        {"20ms", true, 20},          // what follows the number is ignored
        {"  7", true, 7},            // leading blanks are skipped
        {"+8", true, 8},
        {"4294967295", true, 4294967295u},
        {"0x10", true, 0},
        {std::string(62, ' ') + "5", true, 5},  // within the first 63 characters
        {std::string(63, ' ') + "5", false, 0},  // beyond them
        {"abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"ms20", false, 0},
    };
    ExchangeDlg dlg;
    InDialog(hb, dlg, [&] {
        for (const UintCase& c : cases) {
            dlg.m_nPlotPeriod = 12345;
            bool ok = Read(hb, dlg, 1001, c.text);
            EXPECT_EQ(ok, c.accepted) << "\"" << c.text << "\"";
            EXPECT_EQ(dlg.m_nPlotPeriod, c.accepted ? c.value : 12345u) << "\"" << c.text << "\"";
            if (!c.accepted) {
                EXPECT_EQ(FocusId(), 1001) << "\"" << c.text << "\"";
            }
        }
    });
}

struct DoubleCase {
    std::string text;
    bool accepted;
    double value;
};

TEST_F(DdxTextTest, DoubleIsReadWithScanfConversion) {
    const DoubleCase cases[] = {
        {"0.5", true, 0.5},
        {"-1e3", true, -1000.0},
        {"  2.25xyz", true, 2.25},
        {".5", true, 0.5},
        {"1,5", true, 1.0},  // the decimal point is always "."
        {"-0", true, -0.0},
        {std::string(398, ' ') + "1", true, 1.0},  // within the first 399 characters
        {std::string(399, ' ') + "1", false, 0.0},
        {"abc", false, 0.0},
        {"", false, 0.0},
        {"e5", false, 0.0},
    };
    ExchangeDlg dlg;
    InDialog(hb, dlg, [&] {
        for (const DoubleCase& c : cases) {
            dlg.m_dCursorX = 77.0;
            bool ok = Read(hb, dlg, 1004, c.text);
            EXPECT_EQ(ok, c.accepted) << "\"" << c.text << "\"";
            EXPECT_EQ(dlg.m_dCursorX, c.accepted ? c.value : 77.0) << "\"" << c.text << "\"";
            if (!c.accepted) {
                EXPECT_EQ(FocusId(), 1004) << "\"" << c.text << "\"";
            }
        }
        // "-0" keeps its sign.
        Read(hb, dlg, 1004, "-0");
        EXPECT_TRUE(std::signbit(dlg.m_dCursorX));
    });
}

TEST_F(DdxTextTest, StringIsTheWholeText) {
    ExchangeDlg dlg;
    InDialog(hb, dlg, [&] {
        dlg.SetDlgItemText(1011, "  /tmp/a b.txt ");
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_strTargetLocation, "  /tmp/a b.txt ");
        dlg.m_strTargetLocation = "경로/파일.txt";
        dlg.UpdateData(FALSE);
        EXPECT_EQ(dlg.GetDlgItemText(1011), "경로/파일.txt");
    });
}

struct ShownCase {
    double value;
    const char* shown;
};

TEST_F(DdxTextTest, NumbersAreShownWithFifteenSignificantDigits) {
    const ShownCase cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.004, "0.004"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {-0.716, "-0.716"},
        {1e21, "1e+21"},
        {-1.5e-7, "-1.5e-07"},
        {123456789012345678.0, "1.23456789012346e+17"},
    };
    ExchangeDlg dlg;
    InDialog(hb, dlg, [&] {
        for (const ShownCase& c : cases) {
            dlg.m_dCursorY = c.value;
            dlg.UpdateData(FALSE);
            EXPECT_EQ(dlg.GetDlgItemText(1005), c.shown) << c.value;
        }
        const std::pair<UINT, const char*> unsignedCases[] = {{0, "0"}, {50, "50"}, {4294967295u, "4294967295"}};
        for (auto [value, shown] : unsignedCases) {
            dlg.m_nPlotPeriod = value;
            dlg.UpdateData(FALSE);
            EXPECT_EQ(dlg.GetDlgItemText(1001), shown);
        }
    });
}

// The user's locale may use "," as decimal point; the exchange does not.
TEST_F(DdxTextTest, ConversionsIgnoreTheUserLocale) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* used = nullptr;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name)) {
            used = name;
            break;
        }
    if (!used) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExchangeDlg dlg;
    InDialog(hb, dlg, [&] {
        EXPECT_TRUE(Read(hb, dlg, 1004, "2.5"));
        EXPECT_EQ(dlg.m_dCursorX, 2.5);
        EXPECT_TRUE(Read(hb, dlg, 1004, "3,5"));
        EXPECT_EQ(dlg.m_dCursorX, 3.0);
        dlg.m_dCursorY = 0.25;
        dlg.UpdateData(FALSE);
        EXPECT_EQ(dlg.GetDlgItemText(1005), "0.25");
    });
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
