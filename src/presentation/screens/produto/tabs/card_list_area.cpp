/*
 * Keeps four pages in one stack: the spinner and failure pages built here, and the empty and
 * content pages handed over through setPages. The show methods all go through _show, which records
 * the state name and switches the page together, so state() matches what is on screen. setPages
 * has to run before showEmpty or showContent, because both page pointers are null until then.
 */
#include "presentation/screens/produto/tabs/card_list_area.h"

#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

CardListArea::CardListArea(const QString &errorName, QWidget *parent) : QWidget(parent)
{
    _stack = new QStackedLayout(this);
    _loading = new QWidget(this);
    auto *loadingCol = new QVBoxLayout(_loading);
    loadingCol->addWidget(new Spinner(36, Colors::primary, _loading), 0, Qt::AlignCenter);
    // QStackedLayout makes the first page added the current one, so the spinner is up right after
    // construction while state() is still empty.
    _stack->addWidget(_loading);

    _errorPage = new QWidget(this);
    auto *errorCol = new QVBoxLayout(_errorPage);
    _errorLabel = ui::label(QString(), 15, QFont::Normal, Colors::danger, _errorPage);
    _errorLabel->setObjectName(errorName);
    _errorLabel->setAlignment(Qt::AlignCenter);
    errorCol->addWidget(_errorLabel, 0, Qt::AlignCenter);
    _stack->addWidget(_errorPage);
}

void CardListArea::setPages(QWidget *empty, QWidget *content)
{
    _empty = empty;
    _content = content;
    _stack->addWidget(empty);
    _stack->addWidget(content);
}

void CardListArea::showLoading()
{
    _show(_loading, QStringLiteral("loading"));
}

void CardListArea::showError(const QString &text)
{
    _errorLabel->setText(text);
    _show(_errorPage, QStringLiteral("error"));
}

void CardListArea::showEmpty()
{
    _show(_empty, QStringLiteral("empty"));
}

void CardListArea::showContent(const QString &state)
{
    _show(_content, state);
}

void CardListArea::_show(QWidget *page, const QString &state)
{
    _state = state;
    _stack->setCurrentWidget(page);
}
