#pragma once
// settitle "公司抬頭設定": the nine company texts, each stored at its byte width untrimmed.

#include "framework/stdforms.h"

class QLineEdit;

namespace vm {

class settitle : public stdforms
{
    Q_OBJECT
public:
    explicit settitle(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    // The input of a company variable ("_xtitle" ...).
    QLineEdit *box(const QString &variable) const;
    // "確定": the nine values into memory and the settings file, "S更新完成", closed.
    bool save();

protected:
    void buildControls() override;

private:
    QList<QLineEdit *> m_boxes;
};

} // namespace vm
