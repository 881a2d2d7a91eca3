<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>quorvel::app::AttachmentPanel</name>
    <message>
        <location filename="../src/app/gui/attachment_panel.cc" line="+30"/>
        <source>deleted</source>
        <extracomment>Shown in place of an attachment&apos;s size: its file was deleted.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%1 byte(s)</source>
        <extracomment>An attachment&apos;s size; %1 is the number of bytes.</extracomment>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
        </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open attachment?</source>
        <extracomment>The title of the warning before an attachment is opened.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&quot;%1&quot; came from an anonymous source.</source>
        <extracomment>A warning before an attachment is opened; %1 is the file&apos;s name as the source gave it. Anonymous source: a person who sent the submission without saying who they are.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens. It cannot be opened in a sandbox here: %1

It is safer to open it on a computer that is offline, or in a disposable virtual machine.</source>
        <extracomment>A warning before an attachment is opened where no sandbox is at hand; %1 says why not. A sandbox is a confinement that keeps the program opening the file away from the network and the recipient&apos;s files. This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens.

In the sandbox, its application runs without network, without your files and without the session bus, and ends when this window closes. It cannot read your screen or other windows, nor type into them.

The sandbox cannot stop what the file shows you: distrust its links and instructions. Its application still draws its own windows, and may read and change what you copy while one of them has the focus. A computer that is offline, or a disposable virtual machine, is safer still.</source>
        <extracomment>A warning before an attachment is opened. The sandbox is a confinement that keeps the program opening the file away from the network, the recipient&apos;s files and the session bus (the desktop&apos;s message channel). This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Open without sandbox?</source>
        <extracomment>The title of the second warning, before a file is opened unconfined.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open &quot;%1&quot; without the sandbox?</source>
        <extracomment>%1 is the file&apos;s name as the source gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Its application will run with all your rights: it can read and change your files, use the network and tell the sender your address, and it keeps running after this window closes.</source>
        <extracomment>A warning: this must stay as clear as the English.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open without sandbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Open in &amp;sandbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open &amp;without sandbox...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in &amp;folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+6"/>
        <source>Attachments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open attachment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected attachment, after a warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show attachment in folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the inbox folder in the file manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Copy this submission&apos;s files to a folder, with their metadata removed</source>
        <extracomment>Metadata: what a file says about itself beside its content (author, device, GPS position, edit history), which can identify a source.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+53"/>
        <source>The sandboxed viewer of %1 ended with status %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sandboxed viewer of %1 ended with status %2: %3</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status, %3 the viewer&apos;s last line of output.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1  (%2)</source>
        <extracomment>An attachment in the list: %1 is its name, %2 its size.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Could not open %1: %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the cause.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not open attachment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; could not be opened: %2</source>
        <extracomment>%1 is a file&apos;s name, %2 the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Opened %1 in the sandbox with %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the program that opened it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Opened %1 without the sandbox with %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Show in folder: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/app/gui/folder_warning.cc" line="+12"/>
        <source>Show in folder?</source>
        <extracomment>The title of the warning before the inbox folder is shown in the file manager.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The file manager may make previews of the files in the inbox folder.</source>
        <extracomment>A warning. The inbox folder is where the submissions are stored.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>To draw a thumbnail, a file manager reads a file much as opening it would, and a file from an anonymous source may be made to attack the program that reads it. Turn off previews in the file manager first, or look at the folder on a computer that is offline.

This is asked once per run.</source>
        <extracomment>A warning: this must stay as clear as the English. Previews (thumbnails) of a hostile file can attack the program that draws them.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+25"/>
        <source>&amp;Show folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quorvel::app::ExportDialog</name>
    <message>
        <location filename="../src/app/gui/export_dialog.cc" line="+37"/>
        <source>, </source>
        <extracomment>What separates the names of files in a list.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Read metadata &amp;without sandbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Remove metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Choose folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+20"/>
        <source>Copies this submission&apos;s %n files to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</source>
        <extracomment>&quot;Remove metadata&quot; names the check box below; use its translation. The inbox is the folder the submissions are stored in.</extracomment>
        <translation>
            <numerusform>Copies this submission&apos;s file to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</numerusform>
            <numerusform>Copies this submission&apos;s %n files to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>File</source>
        <extracomment>Column headings: a file&apos;s name, and what mat2 found in it. Metadata is what a file says about itself beside its content (author, device, GPS position, edit history).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Files and their metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No folder chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Destination folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+24"/>
        <source>bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has not read them. If you go on with &quot;Read metadata without sandbox&quot;, mat2 reads each file outside a sandbox, to list its metadata and again to remove it on export: a booby-trapped file could then attack this computer. Untick &quot;Remove metadata&quot; to export the files as they are instead, or install bubblewrap with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command. &quot;Read metadata without sandbox&quot; and &quot;Remove metadata&quot; name this dialog&apos;s button and check box; use their translations.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 Without it, files are exported as they are.</source>
        <extracomment>%1 says why mat2, the program that removes metadata, cannot be used.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>not examined</source>
        <extracomment>What is known of a file&apos;s metadata.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+56"/>
        <source>examining...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-51"/>
        <source>&amp;Destination:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+47"/>
        <source>bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a booby-trapped file could attack this computer. Install it with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+36"/>
        <source>mat2 cannot read it: %1</source>
        <extracomment>%1 is the cause, as mat2 gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Metadata listed. Choose a folder and export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cannot be cleaned: %1. Held back; tick to export it with its metadata.</source>
        <extracomment>%1 is why mat2 cannot remove the file&apos;s metadata.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No metadata found</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n metadata entries, removed on export</source>
        <translation>
            <numerusform>%n metadata entry, removed on export</numerusform>
            <numerusform>%n metadata entries, removed on export</numerusform>
        </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Export to folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Exporting %1 of %2: %3</source>
        <extracomment>%1 counts the files, %2 is how many there are, %3 the file&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Exported, cleaned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exported with its metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 as %2</source>
        <extracomment>A file&apos;s name (%1), then the new name it was saved under (%2).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (%2)</source>
        <extracomment>A file&apos;s name (%1), then why it was not exported (%2).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+10"/>
        <source>Exported %1 of %n files to %2.</source>
        <extracomment>%1 counts the files exported, %n is how many there were, %2 the folder.</extracomment>
        <translation>
            <numerusform>Exported %1 of %n file to %2.</numerusform>
            <numerusform>Exported %1 of %n files to %2.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left uncleaned, with their metadata: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Held back, as mat2 cannot clean them: %1. Tick them to export them as they are.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Saved under a new name, as the name was taken: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not exported: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export finished.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quorvel::app::InboxModel</name>
    <message>
        <location filename="../src/app/gui/inbox_model.cc" line="+61"/>
        <location line="+91"/>
        <source>(text file deleted)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-47"/>
        <source>Received</source>
        <extracomment>Column headings of the list of submissions: when each arrived, the start of its text, how many attachments it has, its size.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Attachments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+39"/>
        <source>(files without a known submission)</source>
        <extracomment>In place of a submission&apos;s text: files whose submission is not known.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>[not stored whole]  %1</source>
        <extracomment>A mark before a submission&apos;s text (%1): part of what the source sent is kept only in a file of the whole submission.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n byte(s)</source>
        <extracomment>A submission&apos;s size, under 1 KiB.</extracomment>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
    <message>
        <location line="+23"/>
        <source>New: %1</source>
        <extracomment>What a screen reader says of a submission not opened yet; %1 is when it arrived.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quorvel::app::ReaderWindow</name>
    <message>
        <location filename="../src/app/gui/desktop_seams.cc" line="+47"/>
        <location filename="../src/app/gui/reader_window.cc" line="+112"/>
        <location line="+3"/>
        <location line="+61"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="+262"/>
        <source>Quorvel Reader</source>
        <extracomment>The program&apos;s name, as the desktop&apos;s notifications show it.
----------
The program&apos;s name; kept as it is unless a script needs it written otherwise.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>A submission arrived. %n new submission(s).</source>
        <extracomment>A desktop notification. A submission is one message a source sent; %n counts those not opened yet.</extracomment>
        <translation>
            <numerusform>A submission arrived. %n new submission.</numerusform>
            <numerusform>A submission arrived. %n new submissions.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Receiving has stopped. Open the reader to try again.</source>
        <extracomment>A desktop notification.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The inbox address has changed. Open the reader to see what to do.</source>
        <extracomment>A desktop notification. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window.cc" line="-96"/>
        <source>No new submissions</source>
        <extracomment>The count beside the title. A submission is one message a source sent, with its attachments; new ones have not been opened yet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n new submission(s)</source>
        <extracomment>The count beside the title, of submissions not opened yet.</extracomment>
        <translation>
            <numerusform>%n new submission</numerusform>
            <numerusform>%n new submissions</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="+125"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+93"/>
        <location line="+68"/>
        <source>Starting...</source>
        <extracomment>The connection&apos;s state, while the reader starts.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy public key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;address</source>
        <extracomment>The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy inbox address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ne&amp;w only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-182"/>
        <source>&amp;Delete...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete submission</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New submissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+58"/>
        <source>Public key</source>
        <extracomment>The key sources encrypt their submissions to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+57"/>
        <source>Nym inbox address</source>
        <extracomment>The address on the Nym mixnet (the network that hides who sends) that sources send their submissions to. Nym is a name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-55"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+1"/>
        <source>(appears here once connected)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Loopback notice</source>
        <extracomment>Names for screen readers: the notice that this build receives only on this machine (through a test stand-in for the Nym network)...</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New key notice</source>
        <extracomment>...the notice that a new secret key was made and must be backed up...</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Inbox folder</source>
        <extracomment>...and the folder where submissions are stored.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>About this submission</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+146"/>
        <location line="+130"/>
        <location line="+69"/>
        <location line="+50"/>
        <source>error: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-346"/>
        <location line="+1"/>
        <source>Content</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Inbox address: %1</source>
        <extracomment>An entry of the Events list. The inbox address is the Nym address sources send their submissions to; %1 is that address.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+12"/>
        <source>Attachment saved: %1 (%2 bytes)</source>
        <extracomment>An entry of the Events list: %1 is the file&apos;s name, %2 its size in bytes.</extracomment>
        <translation>
            <numerusform>Attachment saved: %1 (%2 bytes)</numerusform>
            <numerusform>Attachment saved: %1 (%2 bytes)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+38"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+12"/>
        <source>Failed to start: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+26"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="-136"/>
        <source>Submissions saved to: %1</source>
        <extracomment>%1 is the inbox folder, where messages and attachments are stored.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>This build carries the loopback stand-in for nym-client: submissions travel only on this machine, not through the mixnet.</source>
        <extracomment>A warning. nym-client is the program that connects to the Nym mixnet, the network that hides who sends; the loopback stand-in is a test replacement for it, so nothing from the outside arrives.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>A new key was made and saved to %1. Losing this file loses every submission sent to its public key: back it up now to a safe place, then deploy the public key above in quorvel-server.</source>
        <extracomment>A warning. %1 is the file of the new secret key; quorvel-server is the program that hands the public key to sources.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Weak confinement: %1. A newer kernel closes this; -require-confinement refuses to run like this.</source>
        <extracomment>A warning. Confinement is the sandbox the receiving part runs in (Landlock, seccomp); %1 says what it lacks. -require-confinement is a command-line option and stays as it is.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+65"/>
        <source>New submission: %1</source>
        <extracomment>An entry of the Events list; %1 is the name of the submission&apos;s text file.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Not stored whole: part of what the source sent (attachments over the limit, a block that did not decode or could not be written, or text outside the attachments) is only in the whole submission text, kept in %1. It is listed with the attachments.</source>
        <extracomment>%1 is the name of the file that keeps everything the source sent.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>These files share a time stamp with several submissions; which one they belong to is not known.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+15"/>
        <source>The text file of this submission was deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Showing the first %1 KiB of %2. The whole text is %3, listed with the attachments.</source>
        <extracomment>%1 is a number of KiB, %2 the text&apos;s whole size, %3 its file&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>error reading %1: %2</source>
        <extracomment>%1 is a file, %2 the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+20"/>
        <source>This submission was deleted from the inbox folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="-73"/>
        <source>Receiving stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Receive here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving in this window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Inbox address changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copy &amp;new address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy the new inbox address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>D&amp;ismiss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dismiss the address change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Weak confinement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1
Submissions sent to the inbox address do not reach this reader until it receives again. Try again, or restart the reader.</source>
        <extracomment>A warning banner. %1 is the connection&apos;s state. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+26"/>
        <location line="+53"/>
        <source>Not receiving: this address reaches no running reader.</source>
        <extracomment>The inbox address&apos;s tooltip while nothing receives.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The inbox address has changed. Sources must be given the new one: %1
The old one no longer reaches this reader: %2</source>
        <extracomment>A warning banner. %1 is the new inbox address (the Nym address sources send to), %2 the old one.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The inbox address has changed: sources must be given the new address %1; %2 no longer reaches this reader.</source>
        <extracomment>An entry of the Events list. %1 is the new inbox address, %2 the old one.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Starting the reader again...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Trying again: starting the reader anew.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Failed to start again: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-44"/>
        <source>Delete submission?</source>
        <extracomment>The title of the question before a submission&apos;s files are deleted.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+8"/>
        <source>and %n more (Show Details...)</source>
        <extracomment>After the first names of the files to delete: how many more there are. &quot;Show Details...&quot; names the dialog&apos;s own button; use its translation.</extracomment>
        <translation>
            <numerusform>and %n more (Show Details...)</numerusform>
            <numerusform>and %n more (Show Details...)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+45"/>
        <source>Submissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Mark as &amp;new</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+1"/>
        <source>Search texts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>New only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>List only the submissions not opened yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+84"/>
        <location line="+15"/>
        <source>Searching...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Nothing found</source>
        <extracomment>The outcome of a search of the submissions&apos; texts.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n submission(s) found</source>
        <translation>
            <numerusform>%n submission found</numerusform>
            <numerusform>%n submissions found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+19"/>
        <source>These %n files of the submission will be removed from the inbox folder for good:</source>
        <extracomment>A warning before deleting, followed by the files&apos; names. The inbox folder is where the submissions are stored.</extracomment>
        <translation>
            <numerusform>This file of the submission will be removed from the inbox folder for good:</numerusform>
            <numerusform>These %n files of the submission will be removed from the inbox folder for good:</numerusform>
        </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>inbox index: %1</source>
        <extracomment>%1 is the cause, as the system gave it. The inbox index is the list of which files belong to which submission.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>Deleted %n file(s) of the submission received %1.</source>
        <extracomment>An entry of the Events list; %1 is when the submission was received.</extracomment>
        <translation>
            <numerusform>Deleted %n file of the submission received %1.</numerusform>
            <numerusform>Deleted %n files of the submission received %1.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>error: could not delete: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not all of the submission could be deleted:
%1</source>
        <extracomment>%1 is the list of causes, one a line.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_view.cc" line="-75"/>
        <source>Another quorvel-reader receives into this inbox: this window shows it without receiving.</source>
        <extracomment>An entry of the Events list. quorvel-reader is the program&apos;s name and stays as it is; the inbox is the folder the submissions are stored in.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Background reader: another quorvel-reader holds this inbox.</source>
        <extracomment>The connection&apos;s state. The background reader is a quorvel-reader run as a service, without a window.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Not receiving: no reader receives into this inbox.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The background reader has ended: submissions sent to the inbox address do not reach this inbox until a reader receives again. Receive here, or start the reader service again.</source>
        <extracomment>A warning banner. &quot;Receive here&quot; names the banner&apos;s button; use its translation.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has ended: nothing is received now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Background reader: %1</source>
        <extracomment>The connection&apos;s state (%1) of the reader run as a service, without a window.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Receiving since %2.</source>
        <extracomment>%1 is the line so far, %2 a time.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Last submission %2.</source>
        <extracomment>%1 is the line so far, %2 the time the last submission arrived.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The background reader has stopped receiving: submissions sent to the inbox address do not reach this inbox until a reader receives again. Restart the reader service, or end it and receive here.</source>
        <extracomment>A warning banner.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has stopped receiving.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Starting to receive in this window...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive here: starting a reader in this window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Another quorvel-reader took the inbox meanwhile: this window goes on viewing it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/app/gui/window_parts.cc" line="+32"/>
        <source>Connected -- waiting for submissions.</source>
        <extracomment>The connection&apos;s state. A submission is one message a source sent.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reconnecting to nym-client...</source>
        <extracomment>The connection&apos;s state. nym-client is the program that connects to the Nym mixnet; its name stays as it is.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Stopped -- not receiving submissions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 %2</source>
        <extracomment>The connection&apos;s state (%1), then what the system said about it (%2).</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
