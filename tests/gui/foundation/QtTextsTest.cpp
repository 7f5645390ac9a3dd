// Qt's own texts in the Chinese window: the standard buttons of a box and the
// labels of a file dialog, as every test program (and the program) starts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

TEST(QtTexts, ABoxsStandardButtonsAndTheFileDialogSpeakChinese) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } buttons[] = {
        {QMessageBox::Yes, "是(&Y)"},
        {QMessageBox::No, "否(&N)"},
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Cancel, "取消"},
    };
    for (const auto& b : buttons) EXPECT_EQ(box.button(b.button)->text(), QString::fromUtf8(b.text));

    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QString::fromUtf8("查找范围："));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QString::fromUtf8("文件名称(&N)："));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QString::fromUtf8("保存(&S)"));
}
