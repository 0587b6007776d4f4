#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "app/data/models/forfaits/choix_ciblage.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class RechercheDifferee;

// What the selection dialog gives back: the ids in the order they were ticked, and a label per id.
struct ResultatSelection {
    QStringList ids;
    QHash<QString, QString> libelles;
};

// What the dialog is opened with. A search function puts it in search mode (the shops); otherwise it
// filters the local choices.
struct OptionsSelecteurCiblage {
    QString titre;
    QList<ChoixCiblage> choixLocaux;
    std::function<QCoro::Task<QList<ChoixCiblage>>(QString texte)> rechercher;
    QStringList selectionInitiale;
    QSet<QString> autreListe;
    std::function<QString(const QString& id)> libelle;
    std::optional<QString> avis;
};

// The targeting editor's multi-select dialog ("selecteurCiblage"): the search field ("rechercheCiblage"),
// in search mode the line "aideRecherche", the notice ("avisCiblage"), "rechercheEnCours", the red
// "erreurRecherche", the rows ("elementsCiblage": check state, id in Qt::UserRole, subtitle in
// Qt::UserRole + 1) or the empty text ("aucunElementCiblage"), then "annuler" and "valider". A row of
// the other list is disabled. In search mode the search runs 400 ms after the last keystroke; the
// answer of a search that a newer one (or an emptied field) replaced is dropped.
class SelecteurCiblageDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelecteurCiblageDialog)

public:
    SelecteurCiblageDialog(OptionsSelecteurCiblage options, QWidget* parent = nullptr);
    ~SelecteurCiblageDialog() override;

    // Set when the dialog closes with "Valider".
    const std::optional<ResultatSelection>& resultat() const { return m_resultat; }

    void done(int code) override;

private:
    struct Element {
        QString id;
        QString nom;
        std::optional<QString> idCourt;
    };

    bool modeRecherche() const { return static_cast<bool>(m_options.rechercher); }
    QList<Element> elements() const;
    QString libelleSelectionne(const QString& id) const;
    void rendre();
    void planifierRendu();
    void basculer(QListWidgetItem* ligne);
    void lancerRecherche();
    QCoro::Task<> rechercher(QString texte, quint64 numero);
    void valider();

    OptionsSelecteurCiblage m_options;
    QStringList m_selection;
    QHash<QString, QString> m_libelles;
    QList<ChoixCiblage> m_resultats;
    bool m_recherche = false;
    std::optional<QString> m_erreur;
    bool m_ferme = false;
    bool m_renduPrevu = false;
    std::optional<ResultatSelection> m_resultat;

    RechercheDifferee* m_differee = nullptr;
    QLineEdit* m_saisie = nullptr;
    QProgressBar* m_enCours = nullptr;
    QLabel* m_erreurRecherche = nullptr;
    QListWidget* m_liste = nullptr;
    QLabel* m_vide = nullptr;
};

// Opens the dialog and gives its result; none when it was cancelled or closed.
QCoro::Task<std::optional<ResultatSelection>> choisirValeursCiblage(QWidget* parent,
                                                                    OptionsSelecteurCiblage options);
