#pragma once
/// \file
/// The colour bar of a map as a widget, beside a MapView.

#include "ColourScale.h"

#include <QWidget>

namespace lumetra::mapdraw {

class ColourBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ColourBarWidget(QWidget* parent = nullptr);
    void setScale(const ColourScale& scale);
    const ColourScale& scale() const { return m_scale; }
    QSize sizeHint() const override { return {78, 420}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColourScale m_scale = ColourScale::absolute(Quantity::Power_D);
};

} // namespace lumetra::mapdraw
