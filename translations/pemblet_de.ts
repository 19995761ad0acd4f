<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AppDelegate</name>
    <message>
        <source>the disk did not finish writing within %1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: warning: the session ends before %1 is written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These notes are not being saved: %1 cannot be written (%2). Pemblet tries again every few seconds; click to try now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program keeps changing the notes file: %1 of its versions are kept in %2, the newest as %3. These notes were saved in their place. Click to dismiss.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program changed the notes file; its version is kept as %1. These notes were saved in its place. Click to dismiss.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The notes file could not be read; it is kept as %1, and these notes start afresh. Click to dismiss.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>told again to end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: ending although %1 cannot be written (%2): %3 is lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: quitting without saving: %1 is not in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds every change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 may not be in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: ending before the last save was written (%1): %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what was changed in the notes since %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: cannot write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: cannot remove %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CloseButton</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close this note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Note</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeptCopyButton</name>
    <message>
        <source>Other version kept</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Rise Every</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closed Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reopen Closed Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring Notes to Front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit (open notes come back next time)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Larger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smaller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoteColors</name>
    <message>
        <source>Off-White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grey</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoteTextView</name>
    <message>
        <source>Pasting… %1 %</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoteTitle</name>
    <message>
        <source>Empty Note</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PauseLook</name>
    <message>
        <source>every hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every %n hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every %1 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every %n minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every %1 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every %n seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every %1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused: notes stay put. Click to have them rise to the front %1 again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused: notes stay put. Click to resume.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes rise to the front %1. Click to pause.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes do not rise to the front at this interval. Click to pause.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume Rising to Front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause Rising to Front</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>The notes cannot be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be written: %2.

If Pemblet quits now, %3 is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Try Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keep Pemblet Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit and Lose Changes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RiseChoices</name>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 Hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%n Hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 Minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%n Minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 Second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%n Seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Seconds</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>pemblet: not enough memory to go on with the notes in %1; it is left as it was last saved. Start Pemblet where it may have more memory (ulimit -v)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: will not keep notes in %1: %2; nothing is written there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pemblet keeps notes only in a directory of yours that no one else can write to. Start it with PEMBLET_DATA_DIR naming such a directory, or make this one fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: will not keep settings in %1: %2; nothing is written there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pemblet keeps its settings only in a directory of yours that no one else can write to. Start it as the user whose settings they are.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: --rise-every is taken only when Pemblet starts: the running Pemblet opened a note and keeps its interval; quit it and start it with --rise-every %1 to change it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Pemblet again once that has passed: with more memory or file descriptors free, or once the disk answers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: warning: --rise-every &quot;%1&quot; is not a number of seconds; notes rise every %2 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pemblet: warning: cannot listen on %1 (%2); a later start cannot hand over to this one</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SaveProblemMark</name>
    <message>
        <source>Not saved</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartProblem</name>
    <message>
        <source>warning</source>
        <comment>the word after &quot;pemblet: &quot; in a warning on standard error</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pemblet cannot start</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
