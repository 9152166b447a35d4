/*
 * Exposes the UI's access tree to Qt accessibility. A factory gives each MainWindow a
 * WindowAccessible, and every node below it is a NodeAccessible addressed by an index path into
 * the AccessBridge's current tree. Interfaces hold no node data: each query looks its path up
 * again, so an interface whose path vanished reports invalid. The bridge keeps one registered
 * interface per path and rebuilds the tree after a frame once a semantic action has made it stale.
 * It then drops interfaces whose paths are gone and compares the old and new trees to send name,
 * value, caret, state, reorder and focus events. Actions asked for by assistive technology go back
 * through the bridge to the driver by node id.
 */
#include "accessible.h"

#include <QAccessibleObject>

#include <algorithm>
#include <QGuiApplication>

#include "access_tree.h"
#include "qt_fonts.h"
#include "window.h"

namespace vesk_ui::qt {

// Maps each toolkit role to the nearest Qt role, e.g. Text becomes StaticText and Status becomes
// StatusBar.
QAccessible::Role qt_role(Role role) {
    switch (role) {
    case Role::Window: return QAccessible::Window;
    case Role::Group: return QAccessible::Grouping;
    case Role::Pane: return QAccessible::Pane;
    case Role::Dialog: return QAccessible::Dialog;
    case Role::Heading: return QAccessible::Heading;
    case Role::Text: return QAccessible::StaticText;
    case Role::Button: return QAccessible::Button;
    case Role::List: return QAccessible::List;
    case Role::ListItem: return QAccessible::ListItem;
    case Role::Table: return QAccessible::Table;
    case Role::Row: return QAccessible::Row;
    case Role::Cell: return QAccessible::Cell;
    case Role::Menu: return QAccessible::PopupMenu;
    case Role::MenuItem: return QAccessible::MenuItem;
    case Role::Toolbar: return QAccessible::ToolBar;
    case Role::TextInput: return QAccessible::EditableText;
    case Role::Link: return QAccessible::Link;
    case Role::ProgressIndicator: return QAccessible::ProgressBar;
    case Role::Status: return QAccessible::StatusBar;
    case Role::Image: return QAccessible::Graphic;
    case Role::Tree: return QAccessible::Tree;
    case Role::TreeItem: return QAccessible::TreeItem;
    }
    // Reached when the role matches none of the cases above, e.g. a value cast from an integer
    // outside them.
    return QAccessible::Client;
}

// Copies the toolkit bits one by one; Qt state bits with no toolkit flag, such as invisible or
// active, stay cleared.
QAccessible::State qt_state(std::uint32_t flags) {
    QAccessible::State s;
    s.busy = (flags & access_flags::busy) != 0;
    s.focused = (flags & access_flags::focused) != 0;
    s.selected = (flags & access_flags::selected) != 0;
    s.disabled = (flags & access_flags::disabled) != 0;
    s.checked = (flags & access_flags::checked) != 0;
    s.expanded = (flags & access_flags::expanded) != 0;
    s.focusable = (flags & access_flags::focusable) != 0;
    s.selectable = (flags & access_flags::selectable) != 0;
    return s;
}

namespace {

// Offsets a window-local rect by the window's global origin. Edges are floored and sizes rounded
// up, e.g. left 10.6 and width 20.2 give x = origin + 10 and width 21. An invalid rect gives an
// empty QRect.
QRect to_global(QWindow& w, const Rect& r) {
    if (!r.valid()) return {};
    const QPoint origin = w.mapToGlobal(QPoint(0, 0));
    return QRect(origin.x() + int(std::floor(r.left)), origin.y() + int(std::floor(r.top)),
                 int(std::ceil(r.width())), int(std::ceil(r.height())));
}

// Only name, description and value are backed by node fields; every other text kind answers empty.
QString text_of(const AccessNode& n, QAccessible::Text t) {
    switch (t) {
    case QAccessible::Name: return to_qstring(n.label);
    case QAccessible::Description: return to_qstring(n.description);
    case QAccessible::Value: return to_qstring(n.value);
    default: return {};
    }
}

// Roles that answer a press action; other roles may still offer focus.
bool activatable(Role r) {
    return r == Role::Button || r == Role::ListItem || r == Role::MenuItem || r == Role::Link ||
           r == Role::TreeItem || r == Role::Row || r == Role::Cell;
}

// A node without an id offers no actions, because perform finds its target by id. A focusable list
// item lists press, set-focus and show-menu.
QStringList action_names(const AccessNode& n) {
    QStringList names;
    if (n.id.empty()) return names;
    if (activatable(n.role)) names << QAccessibleActionInterface::pressAction();
    if (n.flags & access_flags::focusable) names << QAccessibleActionInterface::setFocusAction();
    if (n.role == Role::ListItem || n.role == Role::Row) names << QAccessibleActionInterface::showMenuAction();
    return names;
}

// Maps Qt's standard action names back to semantic actions. Increase and decrease are accepted
// here although action_names never advertises them. Any other name gives nullopt, and the callers
// then do nothing.
std::optional<SemanticAction> action_named(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction()) return SemanticAction::Press;
    if (name == QAccessibleActionInterface::setFocusAction()) return SemanticAction::Focus;
    if (name == QAccessibleActionInterface::showMenuAction()) return SemanticAction::ShowMenu;
    if (name == QAccessibleActionInterface::increaseAction()) return SemanticAction::Increment;
    if (name == QAccessibleActionInterface::decreaseAction()) return SemanticAction::Decrement;
    return std::nullopt;
}

// A caret in characters (code points) as Qt counts it, in UTF-16 units.
int utf16_offset(const QString& text, std::size_t characters) {
    // Advances two units for a high surrogate that has a following unit, else one, until the count
    // is met or the text ends. For example "a😀b" with characters 2 gives 3. A count past the end
    // stops at the text length.
    int at = 0;
    for (std::size_t n = 0; n < characters && at < text.size(); ++n)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return at;
}

// Children are tested in index order, so where rects overlap the lower index wins; -1 means no
// child contains the point.
int child_at(QAccessibleInterface& iface, int x, int y) {
    for (int i = 0; i < iface.childCount(); ++i)
        if (auto* c = iface.child(i); c && c->rect().contains(x, y)) return i;
    return -1;
}

// One node of the tree, named by its path from the root. Its data is read
// from the bridge's latest tree on every question.
class NodeAccessible final : public QAccessibleInterface,
                             public QAccessibleActionInterface,
                             public QAccessibleTextInterface {
public:
    // The path holds child indexes from the tree root: {2, 0} is the first child of the root's
    // third child.
    NodeAccessible(AccessBridge& bridge, std::vector<int> path) : b_(bridge), path_(std::move(path)) {}

    // Valid only while the current tree has a node at this path; after a rebuild that may be a
    // different node in the same place.
    bool isValid() const override { return b_.find(path_) != nullptr; }
    // No QObject backs a tree node.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return &b_.window(); }

    QAccessibleInterface* parent() const override {
        // Top-level nodes have a one-element path, and their parent is the window's own interface.
        if (path_.size() <= 1) return QAccessible::queryAccessibleInterface(&b_.window());
        return b_.node_interface({path_.begin(), path_.end() - 1});
    }
    QAccessibleInterface* child(int index) const override {
        const AccessNode* n = b_.find(path_);
        // Builds path plus index and asks the bridge, which returns its cached interface for that
        // path, so repeated calls give the same pointer.
        if (!n || index < 0 || index >= int(n->children.size())) return nullptr;
        auto p = path_;
        p.push_back(index);
        return b_.node_interface(p);
    }
    int childCount() const override {
        const AccessNode* n = b_.find(path_);
        return n ? int(n->children.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        // Compares pointers, which works because node_interface hands out one cached interface per
        // path.
        for (int i = 0; i < childCount(); ++i)
            if (child(i) == c) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The const_cast is only there because child_at takes a non-const reference; child_at only
        // reads.
        int i = child_at(*const_cast<NodeAccessible*>(this), x, y);
        return i < 0 ? nullptr : child(i);
    }

    QString text(QAccessible::Text t) const override {
        const AccessNode* n = b_.find(path_);
        return n ? text_of(*n, t) : QString();
    }
    // Writes from assistive technology are ignored.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const AccessNode* n = b_.find(path_);
        return n ? to_global(b_.window(), n->rect) : QRect();
    }
    QAccessible::Role role() const override {
        const AccessNode* n = b_.find(path_);
        return n ? qt_role(n->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        const AccessNode* n = b_.find(path_);
        QAccessible::State s = n ? qt_state(n->flags) : QAccessible::State();
        // A vanished node reports invisible so clients stop treating it as on screen.
        if (!n) s.invisible = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        // Text fields tell their text, caret and selection; they are read only
        // from here, the user edits them with the keyboard.
        if (t == QAccessible::TextInterface) {
            const AccessNode* n = b_.find(path_);
            if (n && n->text_caret) return static_cast<QAccessibleTextInterface*>(this);
        }
        return nullptr;
    }
    QStringList actionNames() const override {
        const AccessNode* n = b_.find(path_);
        return n ? action_names(*n) : QStringList();
    }

    // --- text -------------------------------------------------------------
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // The selection is the span between caret and anchor in UTF-16 units, and only index 0
        // exists. For example caret 5 and anchor 2 give start 2 and end 5; equal caret and anchor
        // mean no selection.
        auto [caret, anchor] = caret_and_anchor();
        if (index != 0 || caret == anchor) return;
        *start = std::min(caret, anchor);
        *end = std::max(caret, anchor);
    }
    int selectionCount() const override {
        auto [caret, anchor] = caret_and_anchor();
        return caret == anchor ? 0 : 1;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return caret_and_anchor().first; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString all = value();
        // An end below zero means the end of the value, and an end below start becomes an empty
        // range. For example (3, -1) on "hello" gives "lo".
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end < 0 ? int(all.size()) : end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    // Counted in UTF-16 units, the same units as the caret and selection offsets.
    int characterCount() const override { return int(value().size()); }
    // No per-character geometry is known, so every character reports the whole node rect.
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
    void doAction(const QString& name) override {
        // Looks the node up again at call time. Unknown names, vanished nodes and nodes without an
        // id do nothing. perform marks the tree stale, so the next frame rebuilds it and emits
        // events.
        const AccessNode* n = b_.find(path_);
        auto action = action_named(name);
        if (!n || !action || n->id.empty()) return;
        b_.perform(n->id, *action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QString value() const {
        const AccessNode* n = b_.find(path_);
        return n ? to_qstring(n->value) : QString();
    }
    // In UTF-16 units of the value.
    std::pair<int, int> caret_and_anchor() const {
        const AccessNode* n = b_.find(path_);
        // Nodes without a caret report {0, 0}; otherwise the code-point caret and anchor are
        // turned into UTF-16 offsets within the value.
        if (!n || !n->text_caret) return {0, 0};
        const QString v = to_qstring(n->value);
        return {utf16_offset(v, n->text_caret->caret), utf16_offset(v, n->text_caret->anchor)};
    }

    // The bridge must outlive every NodeAccessible; its destructor deletes all registered ones.
    AccessBridge& b_;
    std::vector<int> path_;
};

// The window itself: the root node, whose children are the tree's.
class WindowAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    // QAccessibleObject ties this interface to the MainWindow object.
    explicit WindowAccessible(MainWindow* w) : QAccessibleObject(w), w_(w) {}

    QWindow* window() const override { return w_; }
    // The application object is the window's parent in Qt's hierarchy.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Root children have one-element paths and share the bridge's interface cache with deeper
        // nodes.
        return bridge().node_interface({index});
    }
    // tree() may build the tree if this is the first question.
    int childCount() const override { return int(bridge().tree().children.size()); }
    int indexOfChild(const QAccessibleInterface* c) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i) == c) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        int i = child_at(*const_cast<WindowAccessible*>(this), x, y);
        return i < 0 ? nullptr : child(i);
    }
    QString text(QAccessible::Text t) const override {
        QString s = text_of(bridge().tree(), t);
        // A tree root with an empty label falls back to the window title.
        if (t == QAccessible::Name && s.isEmpty()) s = w_->title();
        return s;
    }
    // Covers the whole window in screen coordinates, whatever rect the tree root has.
    QRect rect() const override { return QRect(w_->mapToGlobal(QPoint(0, 0)), w_->size()); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State s = qt_state(bridge().tree().flags);
        s.active = w_->isActive();
        // An active window also counts as focused, in addition to any focus flag on the tree root.
        s.focused = s.focused || w_->isActive();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return action_names(bridge().tree()); }
    void doAction(const QString& name) override {
        const AccessNode& n = bridge().tree();
        // Like a node's action, the root's action needs a non-empty id.
        if (auto action = action_named(name); action && !n.id.empty()) bridge().perform(n.id, *action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Asks the window each time, so this is always the bridge the window currently owns.
    AccessBridge& bridge() const { return w_->access_bridge(); }
    MainWindow* w_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    // Returns null for every object that is not a MainWindow.
    if (auto* w = dynamic_cast<MainWindow*>(object)) return new WindowAccessible(w);
    return nullptr;
}

// Follows the path one index at a time. Any out-of-range index gives nullptr; an empty path gives
// the root.
const AccessNode* find_in(const AccessNode& root, const std::vector<int>& path) {
    const AccessNode* n = &root;
    for (int i : path) {
        if (i < 0 || i >= int(n->children.size())) return nullptr;
        n = &n->children[std::size_t(i)];
    }
    return n;
}

// The deepest focused node's path, if any.
std::optional<std::vector<int>> focused_path(const AccessNode& n, std::vector<int>& at) {
    // Children are searched before their parent, so a focused descendant wins over a focused
    // ancestor, and an earlier subtree wins over later ones. `at` is the working path and is
    // restored after each failed branch.
    for (int i = 0; i < int(n.children.size()); ++i) {
        at.push_back(i);
        if (auto deeper = focused_path(n.children[std::size_t(i)], at)) return deeper;
        at.pop_back();
    }
    // The root itself, with its empty path, is never returned.
    if (!at.empty() && (n.flags & access_flags::focused)) return at;
    return std::nullopt;
}

bool same_shape(const AccessNode& a, const AccessNode& b) {
    // Shape means the roles and child counts at every position; labels and values are left out
    // because their changes get their own events.
    if (a.children.size() != b.children.size() || a.role != b.role) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same_shape(a.children[i], b.children[i])) return false;
    return true;
}

}  // namespace

// The factory is in place before any lookup, so the window gets a WindowAccessible.
AccessBridge::AccessBridge(MainWindow& window) : window_(window) { install_factory(); }

AccessBridge::~AccessBridge() {
    // Interfaces registered with Qt are deleted through Qt by their id.
    for (auto& [path, id] : interfaces_) QAccessible::deleteAccessibleInterface(id);
}

void AccessBridge::install_factory() {
    // The static flag makes the install happen once per process, however many bridges are made.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

const AccessNode& AccessBridge::tree() {
    // Questions from assistive technology never rebuild the tree (that could
    // delete the interface being asked); frames do. Only the first question
    // before any frame builds it.
    if (!built_) rebuild();
    return tree_;
}

const AccessNode* AccessBridge::find(const std::vector<int>& path) { return find_in(tree(), path); }

QAccessibleInterface* AccessBridge::node_interface(const std::vector<int>& path) {
    // Returns nullptr where no node exists, so no interface is made for a missing node. Otherwise
    // it returns the cached interface for the path, or makes one, registers it with Qt and stores
    // the id Qt assigns.
    if (!find(path)) return nullptr;
    auto it = interfaces_.find(path);
    if (it != interfaces_.end()) return QAccessible::accessibleInterface(it->second);
    auto* iface = new NodeAccessible(*this, path);
    interfaces_.emplace(path, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void AccessBridge::perform(const std::string& node_id, SemanticAction action) {
    // The tree is not rebuilt here, since the caller may be an interface the rebuild would delete;
    // stale_ defers that to frame_done.
    window_.driver().perform_semantic_action(node_id, action);
    stale_ = true;
}

void AccessBridge::rebuild() {
    // The root's label is the window title.
    tree_ = access_tree(window_.driver().root(), window_.title().toStdString());
    stale_ = false;
    built_ = true;
    // Interfaces of nodes that no longer exist go; the others now describe
    // whatever sits at their path.
    for (auto it = interfaces_.begin(); it != interfaces_.end();) {
        // Surviving interfaces keep their ids, so clients holding them stay connected.
        if (find_in(tree_, it->first)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it->second);
        it = interfaces_.erase(it);
    }
}

void AccessBridge::frame_done() {
    // Skips the rebuild when nothing marked the tree stale or no assistive technology is
    // listening.
    if (!stale_ || !QAccessible::isActive()) return;
    refresh();
}

void AccessBridge::refresh() {
    // Copied before rebuild replaces tree_, because notify_changes compares the two.
    AccessNode before = tree_;
    rebuild();
    notify_changes(before);
}

void AccessBridge::notify_changes(const AccessNode& before) {
    QAccessibleInterface* win = QAccessible::queryAccessibleInterface(&window_);
    // Any structural change sends one reorder event for the whole window rather than events per
    // node.
    if (!same_shape(before, tree_) && win) {
        QAccessibleEvent ev(win, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&ev);
    }
    for (auto& [path, id] : interfaces_) {
        const AccessNode* now = find_in(tree_, path);
        const AccessNode* was = find_in(before, path);
        QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
        // Paths that appeared or vanished get no field events.
        if (!now || !was || !iface) continue;
        if (now->label != was->label) {
            QAccessibleEvent ev(iface, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&ev);
        }
        if (now->description != was->description) {
            QAccessibleEvent ev(iface, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&ev);
        }
        if (now->value != was->value) {
            QAccessibleValueChangeEvent ev(iface, to_qstring(now->value));
            QAccessible::updateAccessibility(&ev);
        }
        // Sent when a caret appears or the caret moves; an anchor change alone sends nothing.
        if (now->text_caret && (!was->text_caret || now->text_caret->caret != was->text_caret->caret)) {
            const QString v = to_qstring(now->value);
            QAccessibleTextCursorEvent ev(iface, utf16_offset(v, now->text_caret->caret));
            QAccessible::updateAccessibility(&ev);
        }
        if (now->flags != was->flags) {
            QAccessible::State changed;
            // XOR keeps the flags that flipped either way. For example, was focused|selectable and
            // now selectable|selected gives focused|selected, so the event marks both as changed.
            const std::uint32_t diff = now->flags ^ was->flags;
            changed = qt_state(diff);
            QAccessibleStateChangeEvent ev(iface, changed);
            QAccessible::updateAccessibility(&ev);
        }
    }
    std::vector<int> at_before, at_now;
    auto focus_before = focused_path(before, at_before);
    auto focus_now = focused_path(tree_, at_now);
    // Sent only when a focused node exists and its path differs; losing focus entirely sends
    // nothing. node_interface makes the interface if it does not exist yet.
    if (focus_now && focus_now != focus_before) {
        if (QAccessibleInterface* iface = node_interface(*focus_now)) {
            QAccessibleEvent ev(iface, QAccessible::Focus);
            QAccessible::updateAccessibility(&ev);
        }
    }
}

}  // namespace vesk_ui::qt
