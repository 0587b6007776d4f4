#pragma once

// ModeleListe<T>: the rows of a list as a QAbstractListModel, fed by a Flux<QList<T>> (a watched cache
// query, a paginated REST list) or by lists given one after another. Each new list is compared with the
// rows shown, by a key: rows that left are removed, rows that came are inserted, rows that moved are
// moved and rows whose value changed get dataChanged; the model is never reset, so a view keeps its
// selection, its scroll position and the widgets of the rows that did not change.
//
//     auto* modele = new ModeleListe<Operation>([](const Operation& o) { return QString::number(o.id); },
//                                               [](const Operation& o, int role) -> QVariant { ... }, this);
//     modele->suivre(dao.ecouterOperationsVisibles(boutiqueId));
//
// T needs operator==. Keys are unique within a list (a list with a repeated key replaces every row).

#include <functional>
#include <optional>
#include <utility>

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "platform/state/abonnement.h"
#include "platform/state/flux.h"
#include "platform/values/texte_erreur.h"

// The part without the row type: the loading state and its signal.
class ModeleListeBase : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Etat { Chargement, Pret, Erreur };
    // The key of the row (a QString), for every model of this kind.
    static constexpr int RoleCle = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    // Chargement until the first list, Erreur once the stream failed (the rows shown are kept).
    Etat etat() const { return m_etat; }
    const QString& erreur() const { return m_erreur; }

signals:
    void etatChange();

protected:
    void definirEtat(Etat etat, QString erreur = {});

private:
    Etat m_etat = Etat::Chargement;
    QString m_erreur;
};

template <typename T> class ModeleListe : public ModeleListeBase
{
public:
    using FonctionCle = std::function<QString(const T&)>;
    // The value of a row for a role (Qt::DisplayRole, Qt::UserRole + n, ...); an empty QVariant for none.
    using FonctionDonnee = std::function<QVariant(const T&, int role)>;

    ModeleListe(FonctionCle cle, FonctionDonnee donnee, QObject* parent = nullptr)
        : ModeleListeBase(parent)
        , m_cle(std::move(cle))
        , m_donnee(std::move(donnee))
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_lignes.size());
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const T& ligne = m_lignes.at(index.row());
        return role == RoleCle ? QVariant(m_cle(ligne)) : m_donnee(ligne, role);
    }

    const QList<T>& lignes() const { return m_lignes; }
    const T& ligne(int rangee) const { return m_lignes.at(rangee); }
    std::optional<int> rangeeDe(const QString& cle) const
    {
        for (int i = 0; i < m_lignes.size(); ++i)
            if (m_cle(m_lignes.at(i)) == cle)
                return i;
        return std::nullopt;
    }

    // Listens to the stream (instead of the previous one) until the model is destroyed: each value is
    // given to remplacer(), a failure sets Erreur and keeps the rows.
    void suivre(Flux<QList<T>> flux)
    {
        m_abonnement =
            flux.ecouter([this](const QList<T>& lignes) { remplacer(lignes); },
                         [this](std::exception_ptr e) { definirEtat(Etat::Erreur, texteErreur(e)); });
    }

    void arreterSuivi() { m_abonnement.annuler(); }

    // Shows these rows, moving from the current ones with row-level signals.
    void remplacer(const QList<T>& nouvelles)
    {
        QHash<QString, int> rangs;
        for (int i = 0; i < nouvelles.size(); ++i)
            rangs.insert(m_cle(nouvelles.at(i)), i);
        if (rangs.size() != nouvelles.size()) {
            beginResetModel();
            m_lignes = nouvelles;
            endResetModel();
            definirEtat(Etat::Pret);
            return;
        }
        retirerAbsentes(rangs);
        QSet<QString> presentes;
        for (const T& ligne : m_lignes)
            presentes.insert(m_cle(ligne));
        for (int i = 0; i < nouvelles.size();) {
            const QString cle = m_cle(nouvelles.at(i));
            if (!presentes.contains(cle)) {
                int fin = i;
                while (fin + 1 < nouvelles.size() && !presentes.contains(m_cle(nouvelles.at(fin + 1))))
                    ++fin;
                beginInsertRows(QModelIndex(), i, fin);
                for (int r = i; r <= fin; ++r)
                    m_lignes.insert(r, nouvelles.at(r));
                endInsertRows();
                i = fin + 1;
                continue;
            }
            if (m_cle(m_lignes.at(i)) != cle) {
                int depuis = i + 1;
                while (m_cle(m_lignes.at(depuis)) != cle)
                    ++depuis;
                beginMoveRows(QModelIndex(), depuis, depuis, QModelIndex(), i);
                m_lignes.move(depuis, i);
                endMoveRows();
            }
            if (!(m_lignes.at(i) == nouvelles.at(i))) {
                m_lignes[i] = nouvelles.at(i);
                emit dataChanged(index(i), index(i));
            }
            ++i;
        }
        definirEtat(Etat::Pret);
    }

private:
    // Removes the rows whose key is not in rangs, one signal per run of neighbours.
    void retirerAbsentes(const QHash<QString, int>& rangs)
    {
        for (int i = static_cast<int>(m_lignes.size()) - 1; i >= 0;) {
            if (rangs.contains(m_cle(m_lignes.at(i)))) {
                --i;
                continue;
            }
            const int fin = i;
            while (i >= 0 && !rangs.contains(m_cle(m_lignes.at(i))))
                --i;
            beginRemoveRows(QModelIndex(), i + 1, fin);
            m_lignes.remove(i + 1, fin - i);
            endRemoveRows();
        }
    }

    FonctionCle m_cle;
    FonctionDonnee m_donnee;
    QList<T> m_lignes;
    Abonnement m_abonnement;
};
