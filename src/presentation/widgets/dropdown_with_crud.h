#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;
namespace pform {
class ComboInput;
}

// A dropdown with an add button beside it, for lists the user may extend on the spot: one entry
// per item in the given order, the chosen one shown (none: index -1). Choosing an entry emits
// activated(index); the add button (tooltip "Adicionar novo " + label) emits addRequested(),
// after which the caller opens its create dialog and reloads the list.
class DropdownWithCrud : public QWidget {
    Q_OBJECT
public:
    explicit DropdownWithCrud(const QString &label, QWidget *parent = nullptr);

    // Replaces the entries (item texts by `itemLabel`) keeping no choice; then setCurrentIndex.
    template<typename T>
    void setItems(const QList<T> &items, const std::function<QString(const T &)> &itemLabel)
    {
        QStringList labels;
        labels.reserve(items.size());
        for (const T &item : items) {
            labels.append(itemLabel(item));
        }
        setLabels(labels);
    }
    void setLabels(const QStringList &labels);
    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const;

    [[nodiscard]] QComboBox *combo() const;
    [[nodiscard]] QPushButton *addButton() const { return _add; }
    [[nodiscard]] const QString &label() const { return _label; }

Q_SIGNALS:
    void activated(int index);
    void addRequested();

private:
    QString _label;
    pform::ComboInput *_field;
    QPushButton *_add;
};
