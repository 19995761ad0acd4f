<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AppDelegate</name>
    <message>
        <source>the disk did not finish writing within %1 seconds</source>
        <translation>das Schreiben auf die Platte war nach %1 Sekunden nicht beendet</translation>
    </message>
    <message>
        <source>pemblet: warning: the session ends before %1 is written</source>
        <translation>pemblet: Warnung: die Sitzung endet, bevor %1 geschrieben ist</translation>
    </message>
    <message>
        <source>These notes are not being saved: %1 cannot be written (%2). Pemblet tries again every few seconds; click to try now.</source>
        <translation>Diese Notizen werden nicht gespeichert: %1 kann nicht geschrieben werden (%2). Pemblet versucht es alle paar Sekunden erneut; klicken, um es jetzt zu versuchen.</translation>
    </message>
    <message>
        <source>Another program keeps changing the notes file: %1 of its versions are kept in %2, the newest as %3. These notes were saved in their place. Click to dismiss.</source>
        <translation>Ein anderes Programm ändert die Notizdatei immer wieder: %1 seiner Fassungen sind in %2 aufbewahrt, die neueste als %3. Diese Notizen wurden an ihrer Stelle gespeichert. Klicken zum Ausblenden.</translation>
    </message>
    <message>
        <source>Another program changed the notes file; its version is kept as %1. These notes were saved in its place. Click to dismiss.</source>
        <translation>Ein anderes Programm hat die Notizdatei geändert; seine Fassung ist als %1 aufbewahrt. Diese Notizen wurden an ihrer Stelle gespeichert. Klicken zum Ausblenden.</translation>
    </message>
    <message>
        <source>This note was changed on another computer while it was changed here too: this is the other computer&apos;s text, and the note it stands beside keeps the text typed here. Click to dismiss.</source>
        <translation>Diese Notiz wurde auf einem anderen Computer geändert, während sie auch hier geändert wurde: Dies ist der Text des anderen Computers, und die Notiz daneben behält den hier geschriebenen Text. Klicken zum Ausblenden.</translation>
    </message>
    <message>
        <source>The notes file could not be read; it is kept as %1, and these notes start afresh. Click to dismiss.</source>
        <translation>Die Notizdatei konnte nicht gelesen werden; sie ist als %1 aufbewahrt, und diese Notizen beginnen neu. Klicken zum Ausblenden.</translation>
    </message>
    <message>
        <source>told again to end</source>
        <translation>erneut zum Beenden aufgefordert</translation>
    </message>
    <message>
        <source>pemblet: ending although %1 cannot be written (%2): %3 is lost</source>
        <translation>pemblet: Ende, obwohl %1 nicht geschrieben werden kann (%2): verloren geht, %3</translation>
    </message>
    <message>
        <source>pemblet: quitting without saving: %1 is not in %2</source>
        <translation>pemblet: Beenden ohne Speichern: nicht in %2 steht, %1</translation>
    </message>
    <message>
        <source>%1 holds every change</source>
        <translation>%1 enthält jede Änderung</translation>
    </message>
    <message>
        <source>%1 may not be in %2</source>
        <translation>womöglich fehlt in %2, %1</translation>
    </message>
    <message>
        <source>pemblet: ending before the last save was written (%1): %2</source>
        <translation>pemblet: Ende, bevor die letzte Speicherung geschrieben war (%1): %2</translation>
    </message>
    <message>
        <source>what was changed in the notes since %1</source>
        <translation>was seit %1 an den Notizen geändert wurde</translation>
    </message>
    <message>
        <source>pemblet: cannot write %1: %2</source>
        <translation>pemblet: %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>pemblet: cannot remove %1: %2</source>
        <translation>pemblet: %1 kann nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>Closed notes cannot be kept: %1 cannot be written (%2). Until it can, they stay in %3 and open again at the next start. Pemblet tries again every few seconds; click to try now.</source>
        <translation>Geschlossene Notizen können nicht aufbewahrt werden: %1 kann nicht geschrieben werden (%2). Bis das geht, bleiben sie in %3 und öffnen sich beim nächsten Start wieder. Pemblet versucht es alle paar Sekunden erneut; klicken, um es jetzt zu versuchen.</translation>
    </message>
</context>
<context>
    <name>Arguments</name>
    <message>
        <source>Usage: pemblet [--restore] [--rise-every SECONDS]
Sticky notes that come back to the front of the screen every few minutes.

  --restore             login start: restore the saved notes, or quit when there are none
  --rise-every SECONDS  how often the notes rise to the front (default: the Rise
                        Every choice, or %1); read when Pemblet starts, not by a
                        Pemblet already running
  --help                show this help and exit
  --version             show the version and exit

Environment:
  PEMBLET_DATA_DIR      directory of notes.json (default ~/.local/share/PembletNotes)
</source>
        <translation>Aufruf: pemblet [--restore] [--rise-every SEKUNDEN]
Notizzettel, die alle paar Minuten wieder vor den anderen Fenstern auftauchen.

  --restore             Start bei der Anmeldung: die gespeicherten Notizen
                        zurückholen, oder beenden, wenn es keine gibt
  --rise-every SEKUNDEN wie oft die Notizen vorn auftauchen (Vorgabe: die Wahl
                        unter „Auftauchen alle“, sonst %1); gilt beim Start von
                        Pemblet, nicht für ein schon laufendes Pemblet
  --help                diese Hilfe zeigen und beenden
  --version             die Version zeigen und beenden

Umgebung:
  PEMBLET_DATA_DIR      Verzeichnis von notes.json (Vorgabe
                        ~/.local/share/PembletNotes)
</translation>
    </message>
</context>
<context>
    <name>AtomicFile</name>
    <message>
        <source>a named pipe</source>
        <translation>eine benannte Pipe</translation>
    </message>
    <message>
        <source>a directory</source>
        <translation>ein Verzeichnis</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>something that is not a file</source>
        <translation>etwas, das keine Datei ist</translation>
    </message>
    <message>
        <source>the link %1 belongs to %2</source>
        <translation>der Link %1 gehört %2</translation>
    </message>
    <message>
        <source>the link %1 cannot be read (%2)</source>
        <translation>der Link %1 kann nicht gelesen werden (%2)</translation>
    </message>
    <message>
        <source>the link %1 leads to a directory</source>
        <translation>der Link %1 führt zu einem Verzeichnis</translation>
    </message>
    <message>
        <source>the link %1 leads into %2, where %3</source>
        <translation>der Link %1 führt nach %2, und dort gilt: %3</translation>
    </message>
    <message>
        <source>too many links lead from %1</source>
        <translation>von %1 führen zu viele Links weiter</translation>
    </message>
    <message>
        <source>%1 was removed</source>
        <translation>%1 wurde entfernt</translation>
    </message>
    <message>
        <source>%1 is no longer the link it was</source>
        <translation>%1 ist nicht mehr der Link, der es war</translation>
    </message>
    <message>
        <source>%1 now leads to %2</source>
        <translation>%1 führt jetzt zu %2</translation>
    </message>
    <message>
        <source>%1 is now a link to %2</source>
        <translation>%1 ist jetzt ein Link auf %2</translation>
    </message>
    <message>
        <source>a link that is not followed</source>
        <translation>ein Link, dem nicht gefolgt wird</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>larger than the %1 MB it may be</source>
        <translation>größer als die erlaubten %1 MB</translation>
    </message>
    <message>
        <source>it was replaced while it was read</source>
        <translation>sie wurde ersetzt, während sie gelesen wurde</translation>
    </message>
    <message>
        <source>it was replaced again and again while it was saved</source>
        <translation>sie wurde immer wieder ersetzt, während sie gespeichert wurde</translation>
    </message>
    <message>
        <source>every name beside it is taken</source>
        <translation>jeder Name daneben ist vergeben</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <source>%1 cannot be made</source>
        <translation>%1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>CloseButton</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close this note</source>
        <translation>Diese Notiz schließen</translation>
    </message>
    <message>
        <source>Close Note</source>
        <translation>Notiz schließen</translation>
    </message>
</context>
<context>
    <name>ClosedNotesStore</name>
    <message>
        <source>it could not be read, so it is not replaced</source>
        <translation>sie konnte nicht gelesen werden und wird daher nicht ersetzt</translation>
    </message>
</context>
<context>
    <name>Descriptors</name>
    <message>
        <source>pemblet: only %1 of %2 file descriptors are free, and a start needs %3; not starting, and %4 is left as it is. Start Pemblet from a program that leaves it more (ulimit -n)</source>
        <translation>pemblet: nur %1 von %2 Dateideskriptoren sind frei, und ein Start braucht %3; kein Start, und %4 bleibt, wie es ist. Starten Sie Pemblet aus einem Programm, das ihm mehr lässt (ulimit -n)</translation>
    </message>
</context>
<context>
    <name>DirectoryTrust</name>
    <message>
        <source>user %1</source>
        <translation>Benutzer %1</translation>
    </message>
</context>
<context>
    <name>Display</name>
    <message>
        <source>pemblet: cannot reach the Wayland display: XDG_RUNTIME_DIR is not set</source>
        <translation>pemblet: die Wayland-Anzeige ist nicht erreichbar: XDG_RUNTIME_DIR ist nicht gesetzt</translation>
    </message>
    <message>
        <source>pemblet: cannot reach the Wayland display &quot;%1&quot;: its path is too long</source>
        <translation>pemblet: die Wayland-Anzeige „%1“ ist nicht erreichbar: ihr Pfad ist zu lang</translation>
    </message>
    <message>
        <source>pemblet: cannot reach the Wayland display &quot;%1&quot;</source>
        <translation>pemblet: die Wayland-Anzeige „%1“ ist nicht erreichbar</translation>
    </message>
    <message>
        <source>pemblet: QT_QPA_PLATFORM asks for X11 but DISPLAY is not set</source>
        <translation>pemblet: QT_QPA_PLATFORM verlangt X11, aber DISPLAY ist nicht gesetzt</translation>
    </message>
    <message>
        <source>pemblet: no display to show notes on (DISPLAY and WAYLAND_DISPLAY are not set)</source>
        <translation>pemblet: keine Anzeige, auf der Notizen erscheinen können (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt)</translation>
    </message>
</context>
<context>
    <name>HeldDirectory</name>
    <message>
        <source>it is not a directory</source>
        <translation>es ist kein Verzeichnis</translation>
    </message>
    <message>
        <source>it belongs to %1, not to %2</source>
        <translation>es gehört %1, nicht %2</translation>
    </message>
    <message>
        <source>others can write to it (mode %1; chmod go-w makes it yours alone)</source>
        <translation>andere können hineinschreiben (Modus %1; chmod go-w macht es zu Ihrem allein)</translation>
    </message>
    <message>
        <source>which belongs to %1, not to %2</source>
        <translation>das %1 gehört, nicht %2</translation>
    </message>
    <message>
        <source>which others can write to (mode %1)</source>
        <translation>in das andere schreiben können (Modus %1)</translation>
    </message>
    <message>
        <source>it would be made inside %1</source>
        <translation>es würde angelegt in %1</translation>
    </message>
    <message>
        <source>it is reached through the link %1, which belongs to %2, not to %3</source>
        <translation>es wird über den Link %1 erreicht, der %2 gehört, nicht %3</translation>
    </message>
    <message>
        <source>%1, on the way to it, is not a directory</source>
        <translation>%1 auf dem Weg dorthin ist kein Verzeichnis</translation>
    </message>
    <message>
        <source>it lies inside %1</source>
        <translation>es liegt in %1</translation>
    </message>
</context>
<context>
    <name>InstanceClaim</name>
    <message>
        <source>pemblet: warning: no private directory for the socket of %1; a second start cannot hand over to this one</source>
        <translation>pemblet: Warnung: kein privates Verzeichnis für den Socket von %1; ein zweiter Start kann nicht an diesen übergeben</translation>
    </message>
    <message>
        <source>cannot be reached: there is no private directory for its socket</source>
        <translation>nicht erreichbar ist, da es kein privates Verzeichnis für seinen Socket gibt</translation>
    </message>
    <message>
        <source>is quitting</source>
        <translation>sich gerade beendet</translation>
    </message>
    <message>
        <source>does not answer on %1</source>
        <translation>auf %1 nicht antwortet</translation>
    </message>
    <message>
        <source>closed %1 without answering</source>
        <translation>%1 ohne Antwort geschlossen hat</translation>
    </message>
    <message>
        <source>cannot be reached on %1 (its queue is full, or another user listens there)</source>
        <translation>auf %1 nicht erreichbar ist (seine Warteschlange ist voll, oder ein anderer Benutzer horcht dort)</translation>
    </message>
    <message>
        <source>does not listen on %1</source>
        <translation>nicht auf %1 horcht</translation>
    </message>
    <message>
        <source>has no socket at %1</source>
        <translation>keinen Socket unter %1 hat</translation>
    </message>
    <message>
        <source> (this start has no XDG_RUNTIME_DIR; that process may have one)</source>
        <translation> (dieser Start hat kein XDG_RUNTIME_DIR; jener Prozess hat vielleicht eines)</translation>
    </message>
    <message>
        <source>pemblet: the Pemblet that held the notes in %1 was quitting; this one started once it had ended</source>
        <translation>pemblet: das Pemblet, das die Notizen in %1 hielt, beendete sich gerade; dieses ist gestartet, sobald es fertig war</translation>
    </message>
    <message>
        <source>pemblet: %1 is a directory, where Pemblet keeps its lock; not starting. Remove the directory and start again</source>
        <translation>pemblet: %1 ist ein Verzeichnis, wo Pemblet seine Sperre hält; kein Start. Entfernen Sie das Verzeichnis und starten Sie erneut</translation>
    </message>
    <message>
        <source>pemblet: %1 is not a lock that Pemblet can read; not starting, so that the notes are not written twice. If no Pemblet uses these notes, remove it and start again</source>
        <translation>pemblet: %1 ist keine Sperre, die Pemblet lesen kann; kein Start, damit die Notizen nicht doppelt geschrieben werden. Wenn kein Pemblet diese Notizen benutzt, entfernen Sie sie und starten Sie erneut</translation>
    </message>
    <message>
        <source>pemblet: the Pemblet that holds the notes in %1 (process %2) is quitting and has not finished saving them; try again in a moment</source>
        <translation>pemblet: das Pemblet, das die Notizen in %1 hält (Prozess %2), beendet sich gerade und hat sie noch nicht fertig gespeichert; versuchen Sie es gleich noch einmal</translation>
    </message>
    <message>
        <source>pemblet: Pemblet on the computer &quot;%1&quot; (process %2) holds %3; not starting, so that the notes are not written twice. If no Pemblet runs there any more, remove %3 and start again</source>
        <translation>pemblet: Pemblet auf dem Rechner „%1“ (Prozess %2) hält %3; kein Start, damit die Notizen nicht doppelt geschrieben werden. Wenn dort kein Pemblet mehr läuft, entfernen Sie %3 und starten Sie erneut</translation>
    </message>
    <message>
        <source>pemblet: %1 names process %2, which is gone, but it belongs to %3 and this user cannot take it over; not starting. Remove it (as %3 if need be) and start again</source>
        <translation>pemblet: %1 nennt Prozess %2, den es nicht mehr gibt, aber ihr Besitzer ist %3, und dieser Benutzer kann sie nicht übernehmen; kein Start. Entfernen Sie sie (nötigenfalls als %3) und starten Sie erneut</translation>
    </message>
    <message>
        <source>another user</source>
        <translation>ein anderer Benutzer</translation>
    </message>
    <message>
        <source>pemblet: %1 names process %2, which is gone, but it cannot be removed; not starting. Remove it and start again</source>
        <translation>pemblet: %1 nennt Prozess %2, den es nicht mehr gibt, kann aber nicht entfernt werden; kein Start. Entfernen Sie sie und starten Sie erneut</translation>
    </message>
    <message>
        <source>pemblet: the notes in %1 are held by process %2, which %3; not starting, so that the notes are not written twice. If that process is gone, remove %4 and start again</source>
        <translation>pemblet: die Notizen in %1 hält Prozess %2, der %3; kein Start, damit die Notizen nicht doppelt geschrieben werden. Wenn es diesen Prozess nicht mehr gibt, entfernen Sie %4 und starten Sie erneut</translation>
    </message>
    <message>
        <source> or </source>
        <translation> oder </translation>
    </message>
    <message>
        <source>there is no private directory for it: neither XDG_RUNTIME_DIR nor %1/pemblet-%2 is a directory of this user&apos;s alone</source>
        <translation>es gibt kein privates Verzeichnis dafür: weder XDG_RUNTIME_DIR noch %1/pemblet-%2 ist ein Verzeichnis allein dieses Benutzers</translation>
    </message>
    <message>
        <source>cannot make %1: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>pemblet: warning: cannot lock the notes in %1 (%2); nothing keeps a second Pemblet from using them</source>
        <translation>pemblet: Warnung: die Notizen in %1 können nicht gesperrt werden (%2); nichts hält ein zweites Pemblet davon ab, sie zu benutzen</translation>
    </message>
</context>
<context>
    <name>InstanceServer</name>
    <message>
        <source>no place for the socket</source>
        <translation>kein Ort für den Socket</translation>
    </message>
    <message>
        <source>the path is too long for a socket</source>
        <translation>der Pfad ist für einen Socket zu lang</translation>
    </message>
</context>
<context>
    <name>KeptCopyButton</name>
    <message>
        <source>Other version kept</source>
        <translation>Andere Fassung aufbewahrt</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>Rise Every</source>
        <translation>Auftauchen alle</translation>
    </message>
    <message>
        <source>Text Size</source>
        <translation>Textgröße</translation>
    </message>
    <message>
        <source>Closed Notes</source>
        <translation>Geschlossene Notizen</translation>
    </message>
    <message>
        <source>New Note</source>
        <translation>Neue Notiz</translation>
    </message>
    <message>
        <source>Reopen Closed Note</source>
        <translation>Geschlossene Notiz wieder öffnen</translation>
    </message>
    <message>
        <source>Close Note</source>
        <translation>Notiz schließen</translation>
    </message>
    <message>
        <source>Bring Notes to Front</source>
        <translation>Notizen nach vorn holen</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Quit (open notes come back next time)</source>
        <translation>Beenden (offene Notizen kommen beim nächsten Mal wieder)</translation>
    </message>
    <message>
        <source>Larger</source>
        <translation>Größer</translation>
    </message>
    <message>
        <source>Smaller</source>
        <translation>Kleiner</translation>
    </message>
    <message>
        <source>Normal Size</source>
        <translation>Normale Größe</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
</context>
<context>
    <name>NoteColors</name>
    <message>
        <source>Off-White</source>
        <translation>Cremeweiß</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>Rosa</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>Grey</source>
        <translation>Grau</translation>
    </message>
</context>
<context>
    <name>NoteTextView</name>
    <message>
        <source>Pasting… %1 %</source>
        <translation>Einfügen … %1 %</translation>
    </message>
</context>
<context>
    <name>NoteTitle</name>
    <message>
        <source>Empty Note</source>
        <translation>Leere Notiz</translation>
    </message>
</context>
<context>
    <name>NoteWindow</name>
    <message>
        <source>Note text</source>
        <translation>Notiztext</translation>
    </message>
</context>
<context>
    <name>NotesDirectory</name>
    <message>
        <source>pemblet: warning: no user data directory is known; the notes are kept in %1</source>
        <translation>pemblet: Warnung: kein Datenverzeichnis des Benutzers bekannt; die Notizen werden in %1 aufbewahrt</translation>
    </message>
</context>
<context>
    <name>NotesFile</name>
    <message>
        <source>the notes directory is refused: %1</source>
        <translation>das Notizverzeichnis wird abgelehnt: %1</translation>
    </message>
    <message>
        <source>pemblet: warning: the notes file %1 could not be read; it was kept as %2</source>
        <translation>pemblet: Warnung: die Notizdatei %1 konnte nicht gelesen werden; sie wurde als %2 aufbewahrt</translation>
    </message>
    <message>
        <source>pemblet: warning: the notes file %1 could not be read, nor renamed (%2); it is left in place and notes will not be saved over it</source>
        <translation>pemblet: Warnung: die Notizdatei %1 konnte weder gelesen noch umbenannt werden (%2); sie bleibt an ihrem Platz, und Notizen werden nicht über sie gespeichert</translation>
    </message>
    <message>
        <source>pemblet: warning: a save of the notes file %1 cut short had taken a version of it aside; it is kept as %2</source>
        <translation>pemblet: Warnung: eine abgebrochene Speicherung der Notizdatei %1 hatte eine Fassung von ihr beiseitegelegt; sie ist als %2 aufbewahrt</translation>
    </message>
    <message>
        <source>an unreadable notes file is kept in its place</source>
        <translation>an ihrer Stelle wird eine unlesbare Notizdatei aufbewahrt</translation>
    </message>
    <message>
        <source>pemblet: cannot save notes to %1: %2</source>
        <translation>pemblet: Notizen können nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>pemblet: saving notes to %1 works again</source>
        <translation>pemblet: Speichern der Notizen in %1 geht wieder</translation>
    </message>
    <message>
        <source>pemblet: warning: another program keeps changing the notes file %1: %2 of its versions are kept beside it so far, the newest as %3; while this goes on, no more is said of each</source>
        <translation>pemblet: Warnung: ein anderes Programm ändert die Notizdatei %1 immer wieder: %2 seiner Fassungen sind bisher daneben aufbewahrt, die neueste als %3; solange das anhält, wird nicht mehr jede gemeldet</translation>
    </message>
    <message>
        <source>pemblet: warning: another program changed the notes file %1; its version is kept as %2</source>
        <translation>pemblet: Warnung: ein anderes Programm hat die Notizdatei %1 geändert; seine Fassung ist als %2 aufbewahrt</translation>
    </message>
    <message>
        <source>pemblet: warning: the notes file %1 was replaced by a link to %2, which is not followed; the link is kept as %3</source>
        <translation>pemblet: Warnung: die Notizdatei %1 wurde durch einen Link auf %2 ersetzt, dem nicht gefolgt wird; der Link ist als %3 aufbewahrt</translation>
    </message>
    <message>
        <source>pemblet: warning: the notes file %1 is a link whose way changed (%2), so it is no longer followed; the link is kept as %3, and a plain notes file takes its place</source>
        <translation>pemblet: Warnung: die Notizdatei %1 ist ein Link, dessen Weg sich geändert hat (%2), und wird daher nicht mehr verfolgt; der Link ist als %3 aufbewahrt, und eine gewöhnliche Notizdatei tritt an seine Stelle</translation>
    </message>
    <message>
        <source>pemblet: warning: another program put %2 in the place of the notes file %1; it is kept, unopened, as %3</source>
        <translation>pemblet: Warnung: ein anderes Programm hat %2 an die Stelle der Notizdatei %1 gesetzt; es ist ungeöffnet als %3 aufbewahrt</translation>
    </message>
    <message>
        <source>pemblet: warning: another program changed the notes file %1; its version, which could not be read, is kept as %2</source>
        <translation>pemblet: Warnung: ein anderes Programm hat die Notizdatei %1 geändert; seine Fassung, die nicht gelesen werden konnte, ist als %2 aufbewahrt</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>pemblet: warning: the last save of %1 was cut short before it took the file&apos;s place; it takes it now</source>
        <translation>pemblet: Warnung: das letzte Speichern von %1 wurde abgebrochen, bevor es an die Stelle der Datei trat; das geschieht jetzt</translation>
    </message>
    <message>
        <source>the notes would take %1, more than the %2 a start reads; remove some of their text</source>
        <translation>die Notizen würden %1 belegen, mehr als die %2, die ein Start liest; entfernen Sie einen Teil ihres Textes</translation>
    </message>
    <message>
        <source>pemblet: warning: another program put a file larger than %2 in the place of the notes file %1; it is kept, unread, as %3</source>
        <translation>pemblet: Warnung: ein anderes Programm hat eine Datei größer als %2 an die Stelle der Notizdatei %1 gesetzt; sie ist ungelesen als %3 aufbewahrt</translation>
    </message>
</context>
<context>
    <name>NotesStore</name>
    <message>
        <source>pemblet: cannot read %1 (%2); it is left as it is</source>
        <translation>pemblet: %1 kann nicht gelesen werden (%2); die Datei bleibt, wie sie ist</translation>
    </message>
    <message>
        <source>pemblet: warning: cannot read %1 (%2); it is left as it is, and nothing is saved</source>
        <translation>pemblet: Warnung: %1 kann nicht gelesen werden (%2); die Datei bleibt, wie sie ist, und nichts wird gespeichert</translation>
    </message>
    <message>
        <source>it could not be read, so it is not replaced</source>
        <translation>sie konnte nicht gelesen werden und wird daher nicht ersetzt</translation>
    </message>
    <message>
        <source>pemblet: warning: cannot read %1 (%2); it is left as it is, and the notes closed meanwhile stay in the notes file</source>
        <translation>pemblet: Warnung: %1 kann nicht gelesen werden (%2); die Datei bleibt, wie sie ist, und die inzwischen geschlossenen Notizen bleiben in der Notizdatei</translation>
    </message>
</context>
<context>
    <name>PauseLook</name>
    <message>
        <source>every hour</source>
        <translation>jede Stunde</translation>
    </message>
    <message numerus="yes">
        <source>every %n hours</source>
        <translation>
            <numerusform>alle %Ln Stunde</numerusform>
            <numerusform>alle %Ln Stunden</numerusform>
        </translation>
    </message>
    <message>
        <source>every %1 hours</source>
        <translation>alle %1 Stunden</translation>
    </message>
    <message>
        <source>every minute</source>
        <translation>jede Minute</translation>
    </message>
    <message numerus="yes">
        <source>every %n minutes</source>
        <translation>
            <numerusform>alle %Ln Minute</numerusform>
            <numerusform>alle %Ln Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>every %1 minutes</source>
        <translation>alle %1 Minuten</translation>
    </message>
    <message>
        <source>every second</source>
        <translation>jede Sekunde</translation>
    </message>
    <message numerus="yes">
        <source>every %n seconds</source>
        <translation>
            <numerusform>alle %Ln Sekunde</numerusform>
            <numerusform>alle %Ln Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>every %1 seconds</source>
        <translation>alle %1 Sekunden</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Paused: notes stay put. Click to have them rise to the front %1 again.</source>
        <translation>Angehalten: Die Notizen bleiben, wo sie sind. Klicken, damit sie wieder %1 vorn auftauchen.</translation>
    </message>
    <message>
        <source>Paused: notes stay put. Click to resume.</source>
        <translation>Angehalten: Die Notizen bleiben, wo sie sind. Klicken zum Fortsetzen.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Notes rise to the front %1. Click to pause.</source>
        <translation>Die Notizen tauchen %1 vorn auf. Klicken zum Anhalten.</translation>
    </message>
    <message>
        <source>Notes do not rise to the front at this interval. Click to pause.</source>
        <translation>Bei diesem Abstand tauchen die Notizen nicht vorn auf. Klicken zum Anhalten.</translation>
    </message>
    <message>
        <source>Resume Rising to Front</source>
        <translation>Auftauchen fortsetzen</translation>
    </message>
    <message>
        <source>Pause Rising to Front</source>
        <translation>Auftauchen anhalten</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>The notes cannot be saved</source>
        <translation>Die Notizen können nicht gespeichert werden</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2.

If Pemblet quits now, %3 is lost.</source>
        <translation>%1 kann nicht geschrieben werden: %2.

Beendet sich Pemblet jetzt, geht verloren, %3.</translation>
    </message>
    <message>
        <source>&amp;Try Again</source>
        <translation>&amp;Erneut versuchen</translation>
    </message>
    <message>
        <source>&amp;Keep Pemblet Open</source>
        <translation>Pemblet &amp;offen lassen</translation>
    </message>
    <message>
        <source>&amp;Quit and Lose Changes</source>
        <translation>&amp;Beenden, Änderungen verwerfen</translation>
    </message>
</context>
<context>
    <name>RiseChoices</name>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>1 Hour</source>
        <translation>1 Stunde</translation>
    </message>
    <message numerus="yes">
        <source>%n Hours</source>
        <translation>
            <numerusform>%Ln Stunde</numerusform>
            <numerusform>%Ln Stunden</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 Hours</source>
        <translation>%1 Stunden</translation>
    </message>
    <message>
        <source>1 Minute</source>
        <translation>1 Minute</translation>
    </message>
    <message numerus="yes">
        <source>%n Minutes</source>
        <translation>
            <numerusform>%Ln Minute</numerusform>
            <numerusform>%Ln Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 Minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>1 Second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message numerus="yes">
        <source>%n Seconds</source>
        <translation>
            <numerusform>%Ln Sekunde</numerusform>
            <numerusform>%Ln Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 Seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
</context>
<context>
    <name>RiseInterval</name>
    <message>
        <source>pemblet: warning: a rise interval of %1 seconds cannot be used; notes rise every %2 seconds</source>
        <translation>pemblet: Warnung: ein Abstand von %1 Sekunden ist nicht verwendbar; die Notizen tauchen alle %2 Sekunden auf</translation>
    </message>
    <message>
        <source>pemblet: warning: a rise interval of %1 seconds is longer than a timer can wait; notes will not rise</source>
        <translation>pemblet: Warnung: ein Abstand von %1 Sekunden ist länger, als ein Zeitgeber warten kann; die Notizen tauchen nicht auf</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>pemblet: not enough memory to go on with the notes in %1; it is left as it was last saved. Start Pemblet where it may have more memory (ulimit -v)</source>
        <translation>pemblet: nicht genug Speicher, um mit den Notizen in %1 weiterzumachen; die Datei bleibt, wie sie zuletzt gespeichert wurde. Starten Sie Pemblet dort, wo es mehr Speicher haben darf (ulimit -v)</translation>
    </message>
    <message>
        <source>pemblet: will not keep notes in %1: %2; nothing is written there</source>
        <translation>pemblet: Notizen werden nicht in %1 aufbewahrt: %2; dort wird nichts geschrieben</translation>
    </message>
    <message>
        <source>Pemblet keeps notes only in a directory of yours that no one else can write to. Start it with PEMBLET_DATA_DIR naming such a directory, or make this one fit.</source>
        <translation>Pemblet bewahrt Notizen nur in einem Verzeichnis auf, das Ihnen gehört und in das niemand sonst schreiben kann. Starten Sie es mit PEMBLET_DATA_DIR, das ein solches Verzeichnis nennt, oder machen Sie dieses passend.</translation>
    </message>
    <message>
        <source>pemblet: will not keep settings in %1: %2; nothing is written there</source>
        <translation>pemblet: Einstellungen werden nicht in %1 aufbewahrt: %2; dort wird nichts geschrieben</translation>
    </message>
    <message>
        <source>Pemblet keeps its settings only in a directory of yours that no one else can write to. Start it as the user whose settings they are.</source>
        <translation>Pemblet bewahrt seine Einstellungen nur in einem Verzeichnis auf, das Ihnen gehört und in das niemand sonst schreiben kann. Starten Sie es als der Benutzer, dem die Einstellungen gehören.</translation>
    </message>
    <message>
        <source>pemblet: --rise-every is taken only when Pemblet starts: the running Pemblet opened a note and keeps its interval; quit it and start it with --rise-every %1 to change it</source>
        <translation>pemblet: --rise-every gilt nur beim Start von Pemblet: das laufende Pemblet hat eine Notiz geöffnet und behält seinen Abstand; beenden Sie es und starten Sie es mit --rise-every %1, um ihn zu ändern</translation>
    </message>
    <message>
        <source>Start Pemblet again once that has passed: with more memory or file descriptors free, or once the disk answers.</source>
        <translation>Starten Sie Pemblet erneut, wenn das vorüber ist: mit mehr freiem Speicher oder mehr freien Dateideskriptoren, oder sobald die Platte antwortet.</translation>
    </message>
    <message>
        <source>pemblet: warning: --rise-every &quot;%1&quot; is not a number of seconds; notes rise every %2 seconds</source>
        <translation>pemblet: Warnung: --rise-every „%1“ ist keine Anzahl Sekunden; die Notizen tauchen alle %2 Sekunden auf</translation>
    </message>
    <message>
        <source>pemblet: warning: cannot listen on %1 (%2); a later start cannot hand over to this one</source>
        <translation>pemblet: Warnung: kann nicht auf %1 horchen (%2); ein späterer Start kann nicht an diesen übergeben</translation>
    </message>
</context>
<context>
    <name>SaveProblemMark</name>
    <message>
        <source>Not saved</source>
        <translation>Nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>StartProblem</name>
    <message>
        <source>warning</source>
        <comment>the word after &quot;pemblet: &quot; in a warning on standard error</comment>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Pemblet cannot start</source>
        <translation>Pemblet kann nicht starten</translation>
    </message>
</context>
<context>
    <name>WindowSystem</name>
    <message>
        <source>pemblet: warning: running on Wayland itself, not through XWayland: where notes appear and whether they rise to the front is up to the Wayland compositor, and their places are saved as they were read</source>
        <translation>pemblet: Warnung: läuft direkt auf Wayland, nicht über XWayland: wo Notizen erscheinen und ob sie nach vorn kommen, entscheidet der Wayland-Compositor, und ihre Positionen werden so gespeichert, wie sie gelesen wurden</translation>
    </message>
</context>
<context>
    <name>X11Display</name>
    <message>
        <source>pemblet: cannot open the X display &quot;%1&quot;</source>
        <translation>pemblet: die X-Anzeige „%1“ kann nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>X11WindowRaiser</name>
    <message>
        <source>pemblet: warning: the window manager refuses to bring the notes to the front; they stay where they are</source>
        <translation>pemblet: Warnung: die Fensterverwaltung weigert sich, die Notizen nach vorn zu holen; sie bleiben, wo sie sind</translation>
    </message>
    <message>
        <source>pemblet: warning: the window manager &quot;%1&quot; refuses to bring the notes to the front; they stay where they are</source>
        <translation>pemblet: Warnung: die Fensterverwaltung „%1“ weigert sich, die Notizen nach vorn zu holen; sie bleiben, wo sie sind</translation>
    </message>
</context>
</TS>
