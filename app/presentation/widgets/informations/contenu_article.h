#pragma once

#include <QWidget>

// The body of a help article: one paragraph ("paragraphe") per line, empty lines kept, the steps in bold.
class ContenuArticle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContenuArticle)

public:
    explicit ContenuArticle(const QString& contenu, QWidget* parent = nullptr);
};
