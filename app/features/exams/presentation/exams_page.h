#pragma once
// The exams catalogue ("/exams"): every exam part of the practice modules over model tests
// 1 and 2, grouped by module, with search, sort and filters; a row opens the part's
// configuration screen inside the catalogue's branch.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm.h>

#include "app/features/exams/domain/exam_catalog.h"
#include "app/ui/widgets/zr_lazy_rows.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct ExamsUiLabels {
  static std::string moduleName(const std::string& moduleId);
  static std::string moduleIcon(const std::string& moduleId);
  static std::string statusLabel(ExamItemStatus status);
  static std::string sourceLabel(ExamItemSource source);
  static std::string sortLabel(ExamSort sort);
  static std::string ctaLabel(const ExamCatalogItem& item);
};

// "dd.MM" of the instant in the learner's local time zone, or the to-do word without one.
std::string examsLastAttemptLabel(const std::optional<std::int64_t>& epochMicros, const std::string& todoWord);

// The screen's filter state and what follows from it, kept apart from the widgets.
struct ExamsFilterState {
  std::string query;
  ExamSort sort = ExamSort::recent;
  std::optional<std::string> module;
  std::optional<ExamItemStatus> status;
  std::optional<ExamItemSource> source;

  bool active() const;
  void reset();
  // "Filtern", or "Filtern · " and the labels of the set filters (module, status, source).
  std::string summary() const;
  // The indices of the items that pass, in the sort's order.
  std::vector<std::size_t> select(const std::vector<ExamCatalogItem>& items) const;
};

class ExamsPage : public Gtk::Box {
 public:
  explicit ExamsPage(container::Container& container);
  ~ExamsPage() override;

  const ExamsFilterState& filter() const { return filter_; }
  // The chips', field's and drop-down's state set at once (a reset sets the empty one).
  void applyFilter(ExamsFilterState filter);

 private:
  // One module's section, built once per catalogue; a filter shows, hides and orders its rows,
  // each built when it first comes near the screen.
  struct Group {
    std::string moduleId;
    Gtk::Box* section = nullptr;
    Gtk::Label* progress = nullptr;
    Gtk::Box* rows = nullptr;
    Gtk::Button* toggle = nullptr;
    Gtk::Label* toggleLabel = nullptr;
  };

  void onCatalog();
  void showCatalog(const std::vector<ExamCatalogItem>& items, bool complete);
  void refreshRow(std::size_t item);
  void setBody(Gtk::Widget* body);
  void buildContent();
  void dropContent();
  void applyWidth(double width);
  void layoutToolbar(int width);
  void buildList();
  void renderList();
  Gtk::Widget& showEntry(std::size_t k);
  void setCount(const std::string& text);
  void flushCount();
  void refreshChips();
  void refreshFilterButton();
  void refreshClear();
  void resetFilters();
  Gtk::Widget* buildHeading();
  Gtk::Widget* buildToolbar();
  Gtk::Widget* buildFilterPanel();
  Group buildGroup(const std::string& moduleId);
  Gtk::Widget* buildRow(const ExamCatalogItem& item);
  Gtk::Widget* buildEmptyView();
  void open(const ExamCatalogItem& item);

  container::Container& c_;
  std::unique_ptr<container::Watcher> watch_;
  async::Liveness alive_;
  // The catalogue where the container keeps it: a list of thousands is not copied. The watch
  // tells of every change before anything else runs, and this follows it.
  const std::vector<ExamCatalogItem>* items_ = nullptr;
  ExamsFilterState filter_;
  bool panelOpen_ = false;
  std::set<std::string> expanded_;
  bool wide_ = false;
  bool toolbarRow_ = true;

  Gtk::Widget* content_ = nullptr;
  Gtk::ScrolledWindow* scroll_ = nullptr;
  Gtk::Box* toolbar_ = nullptr;
  Gtk::Entry* search_ = nullptr;
  Gtk::Button* clear_ = nullptr;
  Gtk::ComboBoxText* sortBox_ = nullptr;
  Gtk::Button* filterButton_ = nullptr;
  Gtk::Label* filterButtonLabel_ = nullptr;
  Gtk::Image* filterArrow_ = nullptr;
  Gtk::Widget* panel_ = nullptr;
  Gtk::Box* list_ = nullptr;
  Gtk::Label* countLabel_ = nullptr;
  Gtk::Button* reset_ = nullptr;
  Gtk::Widget* empty_ = nullptr;
  std::vector<Group> groups_;
  // Parallel to items_: each item's row (with its separator), null until first shown.
  std::vector<Gtk::Widget*> rows_;
  // The parts rows_ stands for, and the item each built row shows: a catalogue with the same
  // parts (one filling in, or a reload) updates those rows in place.
  struct RowKey {
    std::string id;
    std::string moduleId;
  };
  std::vector<RowKey> rowKeys_;
  std::unordered_map<std::size_t, ExamCatalogItem> builtFrom_;
  // What the filter shows, top to bottom: the item, its group and its place in the group.
  struct Entry {
    std::size_t item = 0;
    std::size_t group = 0;
    int position = 0;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries_;
  // Shows entries_ as they come near the screen.
  std::unique_ptr<ZrLazyRows> lazy_;
  // The count waiting for the frame that lays out the rows it counts.
  std::optional<std::string> pendingCount_;
  GdkFrameClock* countClock_ = nullptr;
  gulong countHandler_ = 0;
  std::vector<std::pair<Gtk::Button*, std::function<bool()>>> chips_;
  bool settingText_ = false;
};

}  // namespace sorvani::app
