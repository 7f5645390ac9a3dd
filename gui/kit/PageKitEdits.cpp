/*
 * Moves floats and text between record fields and line edits, writing back only the edits the user
 * modified. EntryNumbers lets one set of decimal edits serve several entries. leave keeps refused
 * typed text for each entry and edit, restore puts it back when that entry is shown again, and
 * check sends every kept and shown value through Fields in entry order.
 */
#include "PageKitEdits.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include "PageKitNumbers.h"
#include "PageKitRecords.h"
#include "PageKitText.h"

namespace kit {

void showFloat(QLineEdit* edit, const void* field) {
    edit->setText(floatText(loadFloat(field)));  // setText clears the edit's modified mark
}

// An untouched edit leaves the field's bytes alone. Its 6-digit text read back could give a
// different float.
void storeEditedFloat(void* field, const QLineEdit* edit) {
    if (edit->isModified()) storeFloat(field, static_cast<float>(toDouble(edit->text())));
}

void showText(QLineEdit* edit, const void* field, size_t width) {
    edit->setText(text(field, width));
}

void copyEditedText(void* field, size_t width, const QLineEdit* edit) {
    if (edit->isModified()) copyText(field, width, edit->text());
}

// Kept texts are keyed by index into the edits list, so they are dropped along with the old list.
void EntryNumbers::setEdits(const QComboBox* selector, const char* entryWord, std::vector<Edit> edits,
                            double lo, double hi, Read read) {
    selector_ = selector;
    entryWord_ = QString::fromUtf8(entryWord);
    edits_ = std::move(edits);
    lo_ = lo;
    hi_ = hi;
    read_ = read;
    kept_.clear();
}

// An edit not in the list changes nothing and gives true.
bool EntryNumbers::leave(int entry, const QLineEdit* edit) {
    for (size_t k = 0; k < edits_.size(); ++k) {
        if (edits_[k].edit != edit) continue;
        // Only typed text is kept: a value the page itself showed goes back as it came.
        if (edit->isModified() && !isDecimal(edit->text(), lo_, hi_)) {
            kept_[{entry, k}] = edit->text();
            return false;
        }
        // Valid or unmodified text drops any text kept for this entry and edit.
        kept_.erase({entry, k});
    }
    return true;
}

void EntryNumbers::restore(int entry) {
    // kept_ is ordered by (entry, edit index), so lower_bound at edit 0 finds this entry's first
    // key and the walk stops at the next entry.
    for (auto it = kept_.lower_bound({entry, 0}); it != kept_.end() && it->first.first == entry; ++it) {
        QLineEdit* edit = edits_[it->first.second].edit;
        edit->setText(it->second);
        edit->setModified(true);  // still the user's, to be read and refused again
    }
}

void EntryNumbers::forget() {
    kept_.clear();
}

QString EntryNumbers::name(int entry, size_t edit) const {
    // For example, with no selector, entryWord "通道", entry 2 and label "增益", the name is "通道3 增益".
    const QString number = selector_ ? selector_->itemText(entry) : QString::number(entry + 1);
    return entryWord_ + number + ' ' + QString::fromUtf8(edits_[edit].label);
}

void EntryNumbers::check(Fields& fields, int shown) const {
    // The shown entry's edits stand for whatever it kept: they show it.
    const auto checkShown = [&] {
        for (size_t k = 0; k < edits_.size(); ++k) {
            const QLineEdit* edit = edits_[k].edit;
            if (read_ == Read::All || edit->isModified())
                fields.decimalOf(edit->text(), name(shown, k), lo_, hi_);
        }
    };
    // A negative `shown` means no entry is on screen, so only the kept texts are checked.
    bool shownChecked = shown < 0;
    for (const auto& kept : kept_) {
        const int entry = kept.first.first;
        // Kept entries 0 and 4 with entry 2 shown are checked in the order 0, shown 2, 4. The kept
        // text of the shown entry itself is skipped, because its edits show it.
        if (!shownChecked && entry >= shown) {
            checkShown();
            shownChecked = true;
        }
        if (entry != shown) fields.decimalOf(kept.second, name(entry, kept.first.second), lo_, hi_);
    }
    if (!shownChecked) checkShown();
}

}  // namespace kit
