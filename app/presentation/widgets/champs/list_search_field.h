#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// A search box ("recherche") above a list that the caller builds from the matching elements, filling
// the remaining height. The query is the text as typed (not trimmed); a query whose normalised form is
// empty keeps every element. With a query and no match, "Aucun résultat." ("aucunResultat") stands in
// the list's place and the list is not built.
class ListSearchField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListSearchField)

public:
    explicit ListSearchField(const QString& indication = QString(), QWidget* parent = nullptr);

    // New elements: each one's searched text, and the builder of the list view of the matching ones.
    template <typename T>
    void definirElements(QList<T> elements,
                         std::function<QString(const T&)> texteDe,
                         std::function<QWidget*(const QList<T>&)> construireListe)
    {
        QStringList textes;
        for (const T& element : elements) {
            textes.append(texteDe(element));
        }
        definirTextes(textes, [elements = std::move(elements),
                               construireListe = std::move(construireListe)](const QList<qsizetype>& rangs) {
            QList<T> retenus;
            for (const qsizetype rang : rangs) {
                retenus.append(elements.at(rang));
            }
            return construireListe(retenus);
        });
    }

    // Puts the text into the search box and makes it the query, as if typed.
    void definirRecherche(const QString& texte);
    QString recherche() const { return m_requete; }

private:
    using ConstructeurListe = std::function<QWidget*(const QList<qsizetype>& rangs)>;

    void definirTextes(QStringList textes, ConstructeurListe construire);
    void reconstruire();

    QStringList m_textes;
    ConstructeurListe m_construire;
    QString m_requete;
    QLineEdit* m_recherche = nullptr;
    QLabel* m_aucunResultat = nullptr;
    QVBoxLayout* m_zoneListe = nullptr;
    QPointer<QWidget> m_liste;
};
