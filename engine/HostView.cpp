/*
 * Keeps the one installed HostView and the answers for queries a host does not override, which
 * mostly mean "not known": false, -1 or empty. Installing a view replaces the shared pointer, but
 * readers get a raw one, which lasts only as long as some owner keeps that view.
 */
#include "engine/HostView.h"

namespace limnex {

namespace {
boost::shared_ptr<HostView>& installedView() {
    static boost::shared_ptr<HostView> view;
    return view;
}
} // namespace

HostView::~HostView() = default;

void HostView::hostSize(int& width, int& height) {
    if (!viewportSize(width, height)) width = height = 0;
}

std::vector<std::pair<std::string, int>> HostView::readBackState() {
    return {};
}

bool HostView::renderView(int, int, boost::shared_ptr<Image>&) {
    return false;
}
std::string HostView::renderFailure() {
    return std::string();
}
int HostView::selectedPage() {
    return -1;
}
std::string HostView::selectedStyle() {
    return std::string();
}
int HostView::styleIndex(const std::string&) {
    return -1;
}
float HostView::pageTime(int) {
    return -1.0f;
}
// The one-argument time is taken to include the delay, so it cannot answer a request without it.
float HostView::pageTime(int page, bool includeDelay) {
    return includeDelay ? pageTime(page) : -1.0f;
}
int HostView::pageStyleIndex(int) {
    return -1;
}
bool HostView::resourcePath(std::string&) {
    return false;
}
int HostView::hostMajorVersion() {
    return 21;
}
bool HostView::isDisplayingShadows() {
    return false;
}
bool HostView::isDisplaying(const std::string&) {
    return false;
}

void setHostView(boost::shared_ptr<HostView> view) {
    installedView() = view;
}
HostView* hostView() {
    return installedView().get();
}

} // namespace limnex
