#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

class Carte;
class QAbstractButton;
class QLabel;

// The export filter on each record's actif: exactly true, anything else, every record.
enum class FiltreExport { actifs, inactifs, tous };

// The export dialog ("dialogueExportJson"): chips "filtreActifs", "filtreInactifs", "filtreTous", the
// preview ("apercuJson"), the warning ("avertissementExport"), the message ("messageExport"), "Copier
// le JSON" ("copier") and "Fermer" ("fermer").
class DialogueExportJson final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueExportJson)

public:
    DialogueExportJson(QString titre,
                       QString nomFichier,
                       QList<Carte> elements,
                       std::optional<QString> avertissement,
                       QWidget* parent = nullptr);
    ~DialogueExportJson() override;

    // The records of the current filter, in the records' order.
    QList<Carte> selection() const;
    void choisir(FiltreExport filtre);
    // Puts the selection's JSON, whole, on the clipboard and says so in the dialog.
    void copier();

private:
    void afficher();

    QString m_nomFichier;
    QList<Carte> m_elements;
    FiltreExport m_filtre = FiltreExport::actifs;
    std::optional<QString> m_message;
    bool m_messageErreur = false;
    QAbstractButton* m_puces[3] = {};
    QLabel* m_apercu = nullptr;
    QLabel* m_texteMessage = nullptr;
    QAbstractButton* m_copier = nullptr;
};

// The JSON of records indented by two spaces per level.
QString jsonExport(const QList<Carte>& elements);

// Shows the records as JSON, filtered on actif, to copy them; completes when the dialog is closed.
QCoro::Task<> ouvrirDialogueExportJson(QWidget* contexte,
                                       QList<Carte> elements,
                                       QString nomFichier,
                                       QString titre,
                                       std::optional<QString> avertissement = std::nullopt);
