#pragma once
// An exam text that is a letter or an e-mail, framed as a sheet under an envelope strip.

#include <gtkmm.h>

namespace sorvani::app {

class ZrExamLetterDocument : public Gtk::Bin {
 public:
  // `body` is the content to frame (managed); the sheet grows with it and does not scroll.
  explicit ZrExamLetterDocument(Gtk::Widget& body);
  ~ZrExamLetterDocument() override;
  bool mobileLayout() const { return mobile_; }
  double sheetMaxWidth() const;

 private:
  void applyWidthClass(bool mobile);
  bool mobile_ = false;
  Gtk::Widget& body_;
  class Sheet;
  Sheet* sheet_ = nullptr;
};

}  // namespace sorvani::app
