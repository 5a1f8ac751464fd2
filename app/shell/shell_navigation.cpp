/*
 * Keeps browser-style history: navigateTo() pushes the page being left onto the back stack and
 * empties the forward stack, goBack() and goForward() pass pages between the two, and each ends in
 * show(), which records the page as visited.
 */
#include "shell/shell_navigation.h"

void ShellNavigation::setRailCollapsed(bool v) {
    if (railCollapsed_ == v) return;
    railCollapsed_ = v;
    emit changed();
}

void ShellNavigation::show(WorkspacePage::Page page) {
    selectedPage_ = page;
    if (!visited_.contains(page)) visited_ << page;
    emit changed();
    emit pageChanged(page);
}

QList<int> ShellNavigation::visitedPages() const {
    QList<int> pages;
    for (WorkspacePage::Page page : visited_) pages << page;
    return pages;
}

bool ShellNavigation::navigateTo(WorkspacePage::Page index) {
    if (index == selectedPage_) return false;
    backStack_ << selectedPage_;
    while (backStack_.size() > kMaxBack) backStack_.removeFirst();
    forwardStack_.clear();
    show(index);
    return true;
}

bool ShellNavigation::goBack() {
    if (backStack_.isEmpty()) return false;
    // No cap is needed here: each forward entry replaces one just taken from the capped back
    // stack.
    forwardStack_ << selectedPage_;
    show(backStack_.takeLast());
    return true;
}

bool ShellNavigation::goForward() {
    if (forwardStack_.isEmpty()) return false;
    backStack_ << selectedPage_;
    while (backStack_.size() > kMaxBack) backStack_.removeFirst();
    show(forwardStack_.takeLast());
    return true;
}
