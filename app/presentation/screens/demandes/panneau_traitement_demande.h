#pragma once

#include <QCoroTask>
#include <QString>

#include "app/domain/entities/app_demande_catalogue.h"

class Conteneur;
class QWidget;

// How the processing panel was closed: dismissed (Escape) without a result, by the user, classed as
// processed, or asking for the internal note.
enum class ResultatTraitement { aucun, fermee, traitee, note };

// The processing panel of an accepted request ("panneauTraitement"), modal over the window and up to its
// full height; it works on the request as it stood when opened.
QCoro::Task<ResultatTraitement> ouvrirPanneauTraitement(QWidget* parent,
                                                        Conteneur& conteneur,
                                                        QString boutiqueId,
                                                        AppDemandeCatalogue demande);
