-- The database of the plant-phenology engine, "ModèlesPhéno.mdb" (an SQLite file built from this
-- script at build time by siblings/outil/creer_base_pheno.cpp; the engine opens it read-only).
--
-- A model set holds crops. A crop has a season start, a base temperature and an upper cut-off
-- (°C), and the rest code its tracks show before their first stage. Each stage lies on one of
-- three tracks (vegetative, commercial, reproductive) and is reached when the thermal time
-- counted from the season start (degree-days from hourly temperatures above the base, held at
-- the cut-off) reaches its value, on the air temperature or on the soil temperature at 5 cm.
-- Every stage row names its source; a stage is added only with a public source.

PRAGMA foreign_keys = ON;

CREATE TABLE JeuModèles (
    code        TEXT PRIMARY KEY,
    description TEXT NOT NULL
);

CREATE TABLE Piste (
    code        TEXT PRIMARY KEY CHECK (code IN ('végétatif', 'commercial', 'reproducteur')),
    description TEXT NOT NULL
);

-- The codes of the BBCH scale the stages use, with the wording of the pome-fruit scale.
CREATE TABLE CodeBBCH (
    code        INTEGER PRIMARY KEY CHECK (code BETWEEN 0 AND 99),
    description TEXT NOT NULL
);

CREATE TABLE Culture (
    jeu        TEXT NOT NULL REFERENCES JeuModèles (code),
    nom        TEXT NOT NULL,
    moisDébut  INTEGER NOT NULL CHECK (moisDébut BETWEEN 1 AND 12),
    jourDébut  INTEGER NOT NULL CHECK (jourDébut BETWEEN 1 AND 31),
    heureDébut INTEGER NOT NULL CHECK (heureDébut BETWEEN 0 AND 23),
    tBase      REAL NOT NULL,
    tCoupure   REAL NOT NULL CHECK (tCoupure > tBase),
    codeRepos  INTEGER NOT NULL REFERENCES CodeBBCH (code),
    source     TEXT NOT NULL,
    PRIMARY KEY (jeu, nom)
);

CREATE TABLE Stade (
    jeu            TEXT NOT NULL,
    culture        TEXT NOT NULL,
    piste          TEXT NOT NULL REFERENCES Piste (code),
    code           INTEGER NOT NULL REFERENCES CodeBBCH (code),
    tempsThermique REAL NOT NULL CHECK (tempsThermique >= 0),
    température    TEXT NOT NULL CHECK (température IN ('air', 'sol')),
    nom            TEXT NOT NULL,
    source         TEXT NOT NULL,
    PRIMARY KEY (jeu, culture, piste, code),
    FOREIGN KEY (jeu, culture) REFERENCES Culture (jeu, nom)
);

INSERT INTO JeuModèles VALUES
    ('bbch', 'Stades phénologiques sur l''échelle BBCH, par temps thermique');

INSERT INTO Piste VALUES
    ('végétatif', 'bourgeons à bois, feuilles et pousses (stades principaux 0 à 4 et 9)'),
    ('commercial', 'développement du fruit vers la récolte (stades principaux 7 et 8)'),
    ('reproducteur', 'inflorescences, floraison et nouaison (stades principaux 5 à 7)');

-- Meier, U. (ed.) 2001. Growth stages of mono- and dicotyledonous plants. BBCH Monograph, 2nd
-- edition. Federal Biological Research Centre for Agriculture and Forestry, Germany; chapter
-- "Pome fruit (apple and pear)", after Meier, U. et al. 1994, Nachrichtenbl. Deut.
-- Pflanzenschutzd. 46: 141-153.
INSERT INTO CodeBBCH VALUES
    (0,  'Dormancy: leaf buds and the thicker inflorescence buds closed and covered by dark brown scales'),
    (53, 'Bud burst: green leaf tips enclosing flowers visible'),
    (54, 'Mouse-ear stage: green leaf tips 10 mm above bud scales; first leaves separating'),
    (56, 'Green bud stage: single flowers separating (still closed)'),
    (57, 'Pink bud stage: flower petals elongating; sepals slightly open; petals just visible'),
    (59, 'Most flowers with petals forming a hollow ball'),
    (65, 'Full flowering: at least 50% of flowers open, first petals falling'),
    (69, 'End of flowering: all petals fallen'),
    (71, 'Fruit size up to 10 mm; fruit fall after flowering');

-- McIntosh apple: the season and the base of the library's McIntosh bud-stage model
-- (degree-days above 5 °C, cut off at 40 °C, from 1 March at 0 h).
INSERT INTO Culture VALUES
    ('bbch', 'Pommier - McIntosh', 3, 1, 0, 5.0, 40.0, 0,
     'QEL_Vimbo10, clsPhénoMcIntoshDJ: McIntosh bud stages by degree-days above 5 °C from 1 March');

-- The reproductive track: the library's McIntosh bud-stage table (degree-days above 5 °C from
-- 1 March) on the BBCH codes of the pome-fruit scale (Meier 2001) that describe those stages.
-- The vegetative and commercial tracks have no McIntosh stage yet: no published thermal time
-- for them has been taken in.
-- On the bundled 2022 Ithaca season the hourly thermal time of the engine reaches each value on
-- the same day as the single-sine degree-days of clsPhénoMcIntoshDJ (green tip one day later),
-- so the values are used unchanged.
INSERT INTO Stade VALUES
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 53,  79, 'air', 'Débourrement (green tip)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 0, 79 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 54, 116, 'air', 'Débourrement avancé (half-inch green)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 1, 116 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 56, 158, 'air', 'Pré-bouton rose (tight cluster)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 2, 158 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 57, 197, 'air', 'Bouton rose (pink)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 3, 197 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 59, 224, 'air', 'Bouton rose avancé (full pink)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 4, 224 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 65, 255, 'air', 'Pleine floraison (full bloom)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 5, 255 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 69, 313, 'air', 'Calice (petal fall)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 6, 313 DD; code: Meier 2001, pome fruit'),
    ('bbch', 'Pommier - McIntosh', 'reproducteur', 71, 371, 'air', 'Nouaison (fruit set)',
     'QEL_Vimbo10 clsPhénoMcIntoshDJ stage 7, 371 DD; code: Meier 2001, pome fruit');
