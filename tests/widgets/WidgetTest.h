#pragma once
// What the widget tests share: the images folder registered once, the clock under the test's control, and
// a counter of the events a control sent.
#include "GuiTest.h"
#include "widgets/OrvClock.h"
#include "widgets/OrvGraphicLayout.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <wx/event.h>

#include <vector>

namespace widgettest {

inline void registerImages() {
    static bool done = false;
    if (done) return;
    done = true;
    // As the extension does at start-up: its icons folder, and the folder it is installed in.
    OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(LIMNEX_EXTENSION_DIR "/icons");
    OrvaneWidgets::OrvGraphicLayout::setExtensionFolder(LIMNEX_EXTENSION_DIR);
}

// The theme the layer-stack window makes, at the given bitmap scale.
inline boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> windowTheme(int scale = 1) {
    auto theme = boost::make_shared<OrvaneWidgets::OrvGraphicLayout>(true, scale, 1);
    theme->installWindowPalette();
    theme->m_buttonCornerRadius = 0;
    return theme;
}

// Pixels of the hue ring in a picture of the colour wheel: the pure green and pure blue of its circle (the
// square inside shows only the current hue, the tests' red or grey).
inline int ringPixels(const wxImage& image) {
    return guitest::countPixels(image, wxColour(0, 255, 0), 60) +
           guitest::countPixels(image, wxColour(0, 0, 255), 60);
}

// The widgets' throttles run on this clock for the length of a test.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerImages();
        OrvaneWidgets::setMonotonicClock(m_clock.source());
    }
    void TearDown() override { OrvaneWidgets::setMonotonicClock({}); }
    guitest::ManualClock m_clock;
};

// Records every event of the bound types that reaches a window, in order.
struct Recorded {
    wxEventType type;
    int integer;
    int position;
};

class EventLog {
public:
    template <class Event> void listen(wxEvtHandler* handler, const wxEventTypeTag<Event>& type) {
        handler->Bind(type, [this](Event& event) {
            m_events.push_back(Recorded{event.GetEventType(), intOf(event), positionOf(event)});
            event.Skip();
        });
    }
    size_t count(wxEventType type) const {
        size_t n = 0;
        for (const Recorded& r : m_events)
            n += r.type == type;
        return n;
    }
    const std::vector<Recorded>& events() const { return m_events; }
    void clear() { m_events.clear(); }

private:
    static int intOf(wxEvent& event) {
        auto* command = dynamic_cast<wxCommandEvent*>(&event);
        return command ? command->GetInt() : 0;
    }
    static int positionOf(wxEvent& event) {
        auto* scroll = dynamic_cast<wxScrollEvent*>(&event);
        return scroll ? scroll->GetPosition() : 0;
    }
    std::vector<Recorded> m_events;
};

} // namespace widgettest
