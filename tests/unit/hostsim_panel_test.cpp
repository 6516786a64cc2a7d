// The classic panel value record as the host reads and writes it: the type at offset 0, an
// integer at offset 4, a double or a pointer at offset 8, nothing else touched.
#include <gtest/gtest.h>

#include <cstring>

#include "hostsim/host.h"
#include "hostsim/panels.h"

namespace {

// The tests set values on panel controls through the host's LWPanelFuncs table and read them back.
// Record is a raw 16-byte buffer handed over as an LWValue, so the first test can check where each
// part lies without relying on the declared members; the later tests use typed values. Each test
// creates a panel, works on it and destroys it.
struct Record {
    unsigned char bytes[16];
    LWValue *value() { return reinterpret_cast<LWValue *>(bytes); }
};

// The 0xAA pattern marks bytes the host has not written, so stale or skipped parts of a record are
// noticed.
Record Filled() {
    Record r;
    std::memset(r.bytes, 0xAA, sizeof r.bytes);
    return r;
}

TEST(HostsimPanel, ValueRecordOffsets) {
#ifdef ORB_HOST_USER_HEADERS
    // GTEST_SKIP returns from the test, so none of the offset checks below run in such a build.
    GTEST_SKIP() << "the offsets are our own declaration's; other headers lay the record out";
#endif
    hostsim::Host host({}, hostsim::Mesh{});
    LWPanelFuncs *panels = host.panels().Services();
    LWPanelID panel = panels->create("Layout", nullptr);
    LWPanControlDesc desc = {};
    desc.type = DESC_FLOAT;
    LWControl *f = panels->addControl(panel, "FloatControl", &desc, "f");
    // The null entry ends the list of choices.
    static const char *items[] = {"a", "b", nullptr};
    // Clears what the float control left in the shared descriptor.
    desc = {};
    desc.choice.type = DESC_CHOICE;
    desc.choice.items = items;
    LWControl *c = panels->addControl(panel, "ChoiceControl", &desc, "c");

    Record in = Filled();
    int32_t type = LWT_FLOAT;
    double d = 0.1;
    // Copying bytes to fixed offsets keeps LWValue's own layout out of the check.
    std::memcpy(in.bytes, &type, 4);
    std::memcpy(in.bytes + 8, &d, 8);
    f->set(f, CTL_VALUE, in.value());
    // A fresh record, so the type and the 0.1 read below can only come from get.
    Record out = Filled();
    f->get(f, CTL_VALUE, out.value());
    std::memcpy(&type, out.bytes, 4);
    std::memcpy(&d, out.bytes + 8, 8);
    EXPECT_EQ(type, LWT_FLOAT);
    EXPECT_EQ(d, 0.1);

    in = Filled();
    type = LWT_INTEGER;
    int32_t i = 1;
    std::memcpy(in.bytes, &type, 4);
    std::memcpy(in.bytes + 4, &i, 4);
    c->set(c, CTL_VALUE, in.value());
    out = Filled();
    c->get(c, CTL_VALUE, out.value());
    std::memcpy(&i, out.bytes + 4, 4);
    EXPECT_EQ(i, 1);
    // An integer fills bytes 4 to 7; the second half must keep its pattern.
    for (int k = 8; k < 16; ++k) EXPECT_EQ(out.bytes[k], 0xAA) << "byte " << k;

    // Pointers (event callback, user data) live at offset 8.
    in = Filled();
    // The host's address serves only as a pointer value to recognise; nothing reads through it.
    void *p = &host;
    std::memcpy(in.bytes + 8, &p, 8);
    c->set(c, CTL_USERDATA, in.value());
    out = Filled();
    c->get(c, CTL_USERDATA, out.value());
    void *back;
    std::memcpy(&back, out.bytes + 8, 8);
    EXPECT_EQ(back, p);

    panels->destroy(panel);
    EXPECT_TRUE(host.Violations().empty());
}

TEST(HostsimPanel, PercentControlHoldsAFloatingValue) {
    hostsim::Host host({}, hostsim::Mesh{});
    LWPanelFuncs *panels = host.panels().Services();
    LWPanelID panel = panels->create("Percent", nullptr);
    LWPanControlDesc desc = {};
    desc.range.type = DESC_RANGE;
    desc.range.width = 80;
    desc.range.min = -10;
    desc.range.max = 10;
    LWControl *p = panels->addControl(panel, "PercentControl", &desc, "U");
    LWValue value = {};
    value.type = LWT_FLOAT;
    value.flt = 25.5; // outside the slider's range: the field takes what is typed
    p->set(p, CTL_VALUE, &value);
    LWValue back = {};
    // The record starts zeroed, so get has to fill in the type as well as the number.
    p->get(p, CTL_VALUE, &back);
    EXPECT_EQ(back.type, LWT_FLOAT);
    EXPECT_EQ(back.flt, 25.5);
    panels->destroy(panel);
    EXPECT_TRUE(host.Violations().empty());
}

TEST(HostsimPanel, PanelSizeAttributesAreReadThroughTheAddress) {
    hostsim::Host host({}, hostsim::Mesh{});
    LWPanelFuncs *panels = host.panels().Services();
    LWPanelID panel = panels->create("Size", nullptr);
    int32_t width = 240, back = 0;
    // The size is passed as the address of an int32_t, both here and in get, not as a number cast
    // to a pointer.
    panels->set(panel, PAN_W, &width);
    width = 1; // the host took the value, not the address
    panels->get(panel, PAN_W, &back);
    EXPECT_EQ(back, 240);
    panels->destroy(panel);
}

} // namespace
