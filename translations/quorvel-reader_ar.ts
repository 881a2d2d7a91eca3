<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>quorvel::app::AttachmentPanel</name>
    <message>
        <location filename="../src/app/gui/attachment_panel.cc" line="+30"/>
        <source>deleted</source>
        <extracomment>Shown in place of an attachment&apos;s size: its file was deleted.</extracomment>
        <translation>محذوف</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%1 byte(s)</source>
        <extracomment>An attachment&apos;s size; %1 is the number of bytes.</extracomment>
        <translation>
            <numerusform>%1 بايت</numerusform>
            <numerusform>%1 بايت</numerusform>
            <numerusform>%1 بايت</numerusform>
            <numerusform>%1 بايتات</numerusform>
            <numerusform>%1 بايتًا</numerusform>
            <numerusform>%1 بايت</numerusform>
        </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open attachment?</source>
        <extracomment>The title of the warning before an attachment is opened.</extracomment>
        <translation>فتح المرفق؟</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&quot;%1&quot; came from an anonymous source.</source>
        <extracomment>A warning before an attachment is opened; %1 is the file&apos;s name as the source gave it. Anonymous source: a person who sent the submission without saying who they are.</extracomment>
        <translation>«%1» وصل من مصدر مجهول الهوية.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens. It cannot be opened in a sandbox here: %1

It is safer to open it on a computer that is offline, or in a disposable virtual machine.</source>
        <extracomment>A warning before an attachment is opened where no sandbox is at hand; %1 says why not. A sandbox is a confinement that keeps the program opening the file away from the network and the recipient&apos;s files. This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>قد يهاجم ملفٌ من مرسِل مجهول الحاسوبَ الذي يفتحه، وقد يكشف لمرسِله عنوان IP الخاص بك لحظة فتحه. لا يمكن فتحه في بيئة معزولة هنا: %1

من الأسلم فتحه على حاسوب غير متصل بالشبكة، أو في آلة افتراضية تُستعمل مرة واحدة ثم تُحذف.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens.

In the sandbox, its application runs without network, without your files and without the session bus, and ends when this window closes. It cannot read your screen or other windows, nor type into them.

The sandbox cannot stop what the file shows you: distrust its links and instructions. Its application still draws its own windows, and may read and change what you copy while one of them has the focus. A computer that is offline, or a disposable virtual machine, is safer still.</source>
        <extracomment>A warning before an attachment is opened. The sandbox is a confinement that keeps the program opening the file away from the network, the recipient&apos;s files and the session bus (the desktop&apos;s message channel). This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>قد يهاجم ملفٌ من مرسِل مجهول الحاسوبَ الذي يفتحه، وقد يكشف لمرسِله عنوان IP الخاص بك لحظة فتحه.

في البيئة المعزولة، يعمل التطبيق الذي يفتحه دون شبكة، ودون الوصول إلى ملفاتك، ودون ناقل الجلسة (session bus)، وينتهي عند إغلاق هذه النافذة. ولا يستطيع قراءة شاشتك أو نوافذك الأخرى، ولا الكتابة فيها.

لا تستطيع البيئة المعزولة منع ما يعرضه الملف عليك: لا تثق بروابطه ولا بتعليماته. فالتطبيق لا يزال يرسم نوافذه بنفسه، وقد يقرأ ما تنسخه ويغيّره ما دامت إحدى نوافذه في حالة التركيز. والحاسوب غير المتصل بالشبكة، أو الآلة الافتراضية التي تُستعمل مرة واحدة ثم تُحذف، أكثر أمانًا من ذلك أيضًا.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Open without sandbox?</source>
        <extracomment>The title of the second warning, before a file is opened unconfined.</extracomment>
        <translation>الفتح دون بيئة معزولة؟</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open &quot;%1&quot; without the sandbox?</source>
        <extracomment>%1 is the file&apos;s name as the source gave it.</extracomment>
        <translation>هل تريد فتح «%1» دون البيئة المعزولة؟</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Its application will run with all your rights: it can read and change your files, use the network and tell the sender your address, and it keeps running after this window closes.</source>
        <extracomment>A warning: this must stay as clear as the English.</extracomment>
        <translation>سيعمل التطبيق الذي يفتحه بكل صلاحياتك: يمكنه قراءة ملفاتك وتغييرها، واستخدام الشبكة، وكشف عنوان IP الخاص بك للمرسِل، ويظل يعمل بعد إغلاق هذه النافذة.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open without sandbox</source>
        <translation>فتح دون بيئة معزولة</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Open in &amp;sandbox</source>
        <translation>فتح في &amp;بيئة معزولة</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open &amp;without sandbox...</source>
        <translation>فتح &amp;دون بيئة معزولة...</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;Open...</source>
        <translation>&amp;فتح...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in &amp;folder</source>
        <translation>&amp;إظهار في المجلد</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export...</source>
        <translation>&amp;تصدير...</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+6"/>
        <source>Attachments</source>
        <translation>المرفقات</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open attachment</source>
        <translation>فتح المرفق</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected attachment, after a warning</source>
        <translation>فتح المرفق المحدد، بعد تحذير</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show attachment in folder</source>
        <translation>إظهار المرفق في المجلد</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the inbox folder in the file manager</source>
        <translation>فتح مجلد صندوق الوارد في مدير الملفات</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>تصدير الإرسالية</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Copy this submission&apos;s files to a folder, with their metadata removed</source>
        <extracomment>Metadata: what a file says about itself beside its content (author, device, GPS position, edit history), which can identify a source.</extracomment>
        <translation>نسخ ملفات هذه الإرسالية إلى مجلد، بعد إزالة بياناتها الوصفية</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open...</source>
        <translation>فتح...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in folder</source>
        <translation>إظهار في المجلد</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>The sandboxed viewer of %1 ended with status %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status.</extracomment>
        <translation>انتهى العارض المعزول للملف %1 بالحالة %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sandboxed viewer of %1 ended with status %2: %3</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status, %3 the viewer&apos;s last line of output.</extracomment>
        <translation>انتهى العارض المعزول للملف %1 بالحالة %2: %3</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1  (%2)</source>
        <extracomment>An attachment in the list: %1 is its name, %2 its size.</extracomment>
        <translation>%1  (%2)</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Could not open %1: %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the cause.</extracomment>
        <translation>تعذّر فتح %1: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not open attachment</source>
        <translation>تعذّر فتح المرفق</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; could not be opened: %2</source>
        <extracomment>%1 is a file&apos;s name, %2 the cause, as the system gave it.</extracomment>
        <translation>تعذّر فتح «%1»: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Opened %1 in the sandbox with %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the program that opened it.</extracomment>
        <translation>فُتح %1 في البيئة المعزولة باستخدام %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Opened %1 without the sandbox with %2</source>
        <translation>فُتح %1 دون البيئة المعزولة باستخدام %2</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Show in folder: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>الإظهار في المجلد: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/folder_warning.cc" line="+12"/>
        <source>Show in folder?</source>
        <extracomment>The title of the warning before the inbox folder is shown in the file manager.</extracomment>
        <translation>الإظهار في المجلد؟</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The file manager may make previews of the files in the inbox folder.</source>
        <extracomment>A warning. The inbox folder is where the submissions are stored.</extracomment>
        <translation>قد يُنشئ مدير الملفات معاينات للملفات الموجودة في مجلد صندوق الوارد.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>To draw a thumbnail, a file manager reads a file much as opening it would, and a file from an anonymous source may be made to attack the program that reads it. Turn off previews in the file manager first, or look at the folder on a computer that is offline.

This is asked once per run.</source>
        <extracomment>A warning: this must stay as clear as the English. Previews (thumbnails) of a hostile file can attack the program that draws them.</extracomment>
        <translation>لرسم صورة مصغّرة، يقرأ مدير الملفات الملف تقريبًا كما يُقرأ عند فتحه، وقد يكون ملفٌ من مصدر مجهول الهوية مُعدًّا لمهاجمة البرنامج الذي يقرؤه. أوقف المعاينات في مدير الملفات أولًا، أو اطّلع على المجلد على حاسوب غير متصل بالشبكة.

يُطرح هذا السؤال مرة واحدة في كل تشغيل.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>&amp;Show folder</source>
        <translation>&amp;إظهار المجلد</translation>
    </message>
</context>
<context>
    <name>quorvel::app::ExportDialog</name>
    <message>
        <location filename="../src/app/gui/export_dialog.cc" line="+37"/>
        <source>, </source>
        <extracomment>What separates the names of files in a list.</extracomment>
        <translation>، </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Read metadata &amp;without sandbox</source>
        <translation>قراءة البيانات الوصفية &amp;دون بيئة معزولة</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Remove metadata</source>
        <translation>&amp;إزالة البيانات الوصفية</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Choose folder...</source>
        <translation>اختيار &amp;مجلد...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Export</source>
        <translation>&amp;تصدير</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>تصدير الإرسالية</translation>
    </message>
    <message numerus="yes">
        <location line="+20"/>
        <source>Copies this submission&apos;s %n files to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</source>
        <extracomment>&quot;Remove metadata&quot; names the check box below; use its translation. The inbox is the folder the submissions are stored in.</extracomment>
        <translation>
            <numerusform>تُنسخ ملفات هذه الإرسالية (%n) إلى مجلد تختاره. يمكن للبيانات الوصفية داخل الملف (المؤلف، الجهاز، موقع GPS، سجل التحرير) أن تكشف هوية المصدر: مع «إزالة البيانات الوصفية» يُنظَّف كل ملف أثناء خروجه. لا تتغير الملفات الموجودة في صندوق الوارد.</numerusform>
            <numerusform>يُنسخ ملف هذه الإرسالية (%n) إلى مجلد تختاره. يمكن للبيانات الوصفية داخل الملف (المؤلف، الجهاز، موقع GPS، سجل التحرير) أن تكشف هوية المصدر: مع «إزالة البيانات الوصفية» يُنظَّف كل ملف أثناء خروجه. لا تتغير الملفات الموجودة في صندوق الوارد.</numerusform>
            <numerusform>يُنسخ ملفا هذه الإرسالية (%n) إلى مجلد تختاره. يمكن للبيانات الوصفية داخل الملف (المؤلف، الجهاز، موقع GPS، سجل التحرير) أن تكشف هوية المصدر: مع «إزالة البيانات الوصفية» يُنظَّف كل ملف أثناء خروجه. لا تتغير الملفات الموجودة في صندوق الوارد.</numerusform>
            <numerusform>تُنسخ ملفات هذه الإرسالية (%n) إلى مجلد تختاره. يمكن للبيانات الوصفية داخل الملف (المؤلف، الجهاز، موقع GPS، سجل التحرير) أن تكشف هوية المصدر: مع «إزالة البيانات الوصفية» يُنظَّف كل ملف أثناء خروجه. لا تتغير الملفات الموجودة في صندوق الوارد.</numerusform>
            <numerusform>تُنسخ ملفات هذه الإرسالية (%n) إلى مجلد تختاره. يمكن للبيانات الوصفية داخل الملف (المؤلف، الجهاز، موقع GPS، سجل التحرير) أن تكشف هوية المصدر: مع «إزالة البيانات الوصفية» يُنظَّف كل ملف أثناء خروجه. لا تتغير الملفات الموجودة في صندوق الوارد.</numerusform>
            <numerusform>تُنسخ ملفات هذه الإرسالية (%n) إلى مجلد تختاره. يمكن للبيانات الوصفية داخل الملف (المؤلف، الجهاز، موقع GPS، سجل التحرير) أن تكشف هوية المصدر: مع «إزالة البيانات الوصفية» يُنظَّف كل ملف أثناء خروجه. لا تتغير الملفات الموجودة في صندوق الوارد.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>File</source>
        <extracomment>Column headings: a file&apos;s name, and what mat2 found in it. Metadata is what a file says about itself beside its content (author, device, GPS position, edit history).</extracomment>
        <translation>الملف</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Metadata</source>
        <translation>البيانات الوصفية</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Files and their metadata</source>
        <translation>الملفات وبياناتها الوصفية</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No folder chosen</source>
        <translation>لم يُختر مجلد</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Destination folder</source>
        <translation>مجلد الوجهة</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has not read them. If you go on with &quot;Read metadata without sandbox&quot;, mat2 reads each file outside a sandbox, to list its metadata and again to remove it on export: a booby-trapped file could then attack this computer. Untick &quot;Remove metadata&quot; to export the files as they are instead, or install bubblewrap with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command. &quot;Read metadata without sandbox&quot; and &quot;Remove metadata&quot; name this dialog&apos;s button and check box; use their translations.</extracomment>
        <translation>bubblewrap غير قابل للاستخدام هنا، لذا لا يستطيع mat2 قراءة هذه الملفات في بيئة معزولة، ولم يقرأها. إن تابعت بـ«قراءة البيانات الوصفية دون بيئة معزولة»، فسيقرأ mat2 كل ملف خارج البيئة المعزولة، مرةً لسرد بياناته الوصفية ومرةً أخرى لإزالتها عند التصدير: وعندها يمكن لملف مفخَّخ أن يهاجم هذا الحاسوب. بدلًا من ذلك، أزل العلامة عن «إزالة البيانات الوصفية» لتصدير الملفات كما هي، أو ثبّت bubblewrap بالأمر «apt install bubblewrap».</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 Without it, files are exported as they are.</source>
        <extracomment>%1 says why mat2, the program that removes metadata, cannot be used.</extracomment>
        <translation>%1 بدونه تُصدَّر الملفات كما هي.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>not examined</source>
        <extracomment>What is known of a file&apos;s metadata.</extracomment>
        <translation>لم يُفحص</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+56"/>
        <source>examining...</source>
        <translation>جارٍ الفحص...</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>&amp;Destination:</source>
        <translation>ال&amp;وجهة:</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a booby-trapped file could attack this computer. Install it with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command.</extracomment>
        <translation>bubblewrap غير قابل للاستخدام هنا، لذا يقرأ mat2 الملفات خارج البيئة المعزولة: يمكن لملف مفخَّخ أن يهاجم هذا الحاسوب. ثبّت bubblewrap بالأمر «apt install bubblewrap».</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>mat2 cannot read it: %1</source>
        <extracomment>%1 is the cause, as mat2 gave it.</extracomment>
        <translation>لا يستطيع mat2 قراءته: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Metadata listed. Choose a folder and export.</source>
        <translation>أُدرجت البيانات الوصفية. اختر مجلدًا ثم صدِّر.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cannot be cleaned: %1. Held back; tick to export it with its metadata.</source>
        <extracomment>%1 is why mat2 cannot remove the file&apos;s metadata.</extracomment>
        <translation>يتعذّر تنظيفه: %1. حُجز؛ ضع علامة عليه لتصديره مع بياناته الوصفية.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No metadata found</source>
        <translation>لم يُعثر على بيانات وصفية</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n metadata entries, removed on export</source>
        <translation>
            <numerusform>البيانات الوصفية: %n مُدخل، تُزال عند التصدير</numerusform>
            <numerusform>البيانات الوصفية: %n مُدخل، تُزال عند التصدير</numerusform>
            <numerusform>البيانات الوصفية: %n مُدخلان، تُزال عند التصدير</numerusform>
            <numerusform>البيانات الوصفية: %n مُدخلات، تُزال عند التصدير</numerusform>
            <numerusform>البيانات الوصفية: %n مُدخلًا، تُزال عند التصدير</numerusform>
            <numerusform>البيانات الوصفية: %n مُدخل، تُزال عند التصدير</numerusform>
        </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Export to folder</source>
        <translation>التصدير إلى مجلد</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Exporting %1 of %2: %3</source>
        <extracomment>%1 counts the files, %2 is how many there are, %3 the file&apos;s name.</extracomment>
        <translation>جارٍ تصدير %1 من %2: %3</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Exported, cleaned</source>
        <translation>صُدِّر بعد التنظيف</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exported with its metadata</source>
        <translation>صُدِّر مع بياناته الوصفية</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 as %2</source>
        <extracomment>A file&apos;s name (%1), then the new name it was saved under (%2).</extracomment>
        <translation>%1 باسم %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (%2)</source>
        <extracomment>A file&apos;s name (%1), then why it was not exported (%2).</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message numerus="yes">
        <location line="+10"/>
        <source>Exported %1 of %n files to %2.</source>
        <extracomment>%1 counts the files exported, %n is how many there were, %2 the folder.</extracomment>
        <translation>
            <numerusform>صُدِّر %1 من %n ملف إلى %2.</numerusform>
            <numerusform>صُدِّر %1 من %n ملف إلى %2.</numerusform>
            <numerusform>صُدِّر %1 من %n ملفين إلى %2.</numerusform>
            <numerusform>صُدِّر %1 من %n ملفات إلى %2.</numerusform>
            <numerusform>صُدِّر %1 من %n ملفًا إلى %2.</numerusform>
            <numerusform>صُدِّر %1 من %n ملف إلى %2.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left uncleaned, with their metadata: %1.</source>
        <translation>تُركت دون تنظيف، مع بياناتها الوصفية: %1.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Held back, as mat2 cannot clean them: %1. Tick them to export them as they are.</source>
        <translation>حُجزت لأن mat2 لا يستطيع تنظيفها: %1. ضع علامة عليها لتصديرها كما هي.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Saved under a new name, as the name was taken: %1.</source>
        <translation>حُفظت باسم جديد لأن الاسم كان مستخدمًا: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not exported: %1.</source>
        <translation>لم تُصدَّر: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export finished.</source>
        <translation>انتهى التصدير.</translation>
    </message>
</context>
<context>
    <name>quorvel::app::InboxModel</name>
    <message>
        <location filename="../src/app/gui/inbox_model.cc" line="+61"/>
        <location line="+91"/>
        <source>(text file deleted)</source>
        <translation>(حُذف الملف النصي)</translation>
    </message>
    <message>
        <location line="-47"/>
        <source>Received</source>
        <extracomment>Column headings of the list of submissions: when each arrived, the start of its text, how many attachments it has, its size.</extracomment>
        <translation>وقت الاستلام</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Text</source>
        <translation>النص</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Attachments</source>
        <translation>المرفقات</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Size</source>
        <translation>الحجم</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>(files without a known submission)</source>
        <extracomment>In place of a submission&apos;s text: files whose submission is not known.</extracomment>
        <translation>(ملفات لا تُعرف إرساليتها)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>[not stored whole]  %1</source>
        <extracomment>A mark before a submission&apos;s text (%1): part of what the source sent is kept only in a file of the whole submission.</extracomment>
        <translation>[لم تُحفظ كاملة]  %1</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n byte(s)</source>
        <extracomment>A submission&apos;s size, under 1 KiB.</extracomment>
        <translation>
            <numerusform>%n بايت</numerusform>
            <numerusform>%n بايت</numerusform>
            <numerusform>%n بايت</numerusform>
            <numerusform>%n بايتات</numerusform>
            <numerusform>%n بايتًا</numerusform>
            <numerusform>%n بايت</numerusform>
        </translation>
    </message>
    <message>
        <location line="+23"/>
        <source>New: %1</source>
        <extracomment>What a screen reader says of a submission not opened yet; %1 is when it arrived.</extracomment>
        <translation>جديدة: %1</translation>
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
        <translation>Quorvel Reader</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>A submission arrived. %n new submission(s).</source>
        <extracomment>A desktop notification. A submission is one message a source sent; %n counts those not opened yet.</extracomment>
        <translation>
            <numerusform>وصلت إرسالية. %n إرسالية جديدة.</numerusform>
            <numerusform>وصلت إرسالية. %n إرسالية جديدة.</numerusform>
            <numerusform>وصلت إرسالية. %n إرساليتان جديدتان.</numerusform>
            <numerusform>وصلت إرسالية. %n إرساليات جديدة.</numerusform>
            <numerusform>وصلت إرسالية. %n إرسالية جديدة.</numerusform>
            <numerusform>وصلت إرسالية. %n إرسالية جديدة.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Receiving has stopped. Open the reader to try again.</source>
        <extracomment>A desktop notification.</extracomment>
        <translation>توقف الاستلام. افتح القارئ لإعادة المحاولة.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The inbox address has changed. Open the reader to see what to do.</source>
        <extracomment>A desktop notification. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>تغيّر عنوان صندوق الوارد. افتح القارئ لمعرفة ما يجب فعله.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window.cc" line="-96"/>
        <source>No new submissions</source>
        <extracomment>The count beside the title. A submission is one message a source sent, with its attachments; new ones have not been opened yet.</extracomment>
        <translation>لا إرساليات جديدة</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n new submission(s)</source>
        <extracomment>The count beside the title, of submissions not opened yet.</extracomment>
        <translation>
            <numerusform>%n إرسالية جديدة</numerusform>
            <numerusform>%n إرسالية جديدة</numerusform>
            <numerusform>%n إرساليتان جديدتان</numerusform>
            <numerusform>%n إرساليات جديدة</numerusform>
            <numerusform>%n إرسالية جديدة</numerusform>
            <numerusform>%n إرسالية جديدة</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="+125"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+93"/>
        <location line="+68"/>
        <source>Starting...</source>
        <extracomment>The connection&apos;s state, while the reader starts.</extracomment>
        <translation>جارٍ البدء...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;key</source>
        <translation>نسخ ال&amp;مفتاح</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy public key</source>
        <translation>نسخ المفتاح العام</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;address</source>
        <extracomment>The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>نسخ ال&amp;عنوان</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy inbox address</source>
        <translation>نسخ عنوان صندوق الوارد</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ne&amp;w only</source>
        <translation>ال&amp;جديدة فقط</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-182"/>
        <source>&amp;Delete...</source>
        <translation>&amp;حذف...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete submission</source>
        <translation>حذف الإرسالية</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Connection</source>
        <translation>الاتصال</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New submissions</source>
        <translation>الإرساليات الجديدة</translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+58"/>
        <source>Public key</source>
        <extracomment>The key sources encrypt their submissions to.</extracomment>
        <translation>المفتاح العام</translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+57"/>
        <source>Nym inbox address</source>
        <extracomment>The address on the Nym mixnet (the network that hides who sends) that sources send their submissions to. Nym is a name.</extracomment>
        <translation>عنوان صندوق الوارد على Nym</translation>
    </message>
    <message>
        <location line="-55"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+1"/>
        <source>(appears here once connected)</source>
        <translation>(يظهر هنا بعد الاتصال)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Loopback notice</source>
        <extracomment>Names for screen readers: the notice that this build receives only on this machine (through a test stand-in for the Nym network)...</extracomment>
        <translation>تنبيه البديل المحلي (loopback)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New key notice</source>
        <extracomment>...the notice that a new secret key was made and must be backed up...</extracomment>
        <translation>تنبيه المفتاح الجديد</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Inbox folder</source>
        <extracomment>...and the folder where submissions are stored.</extracomment>
        <translation>مجلد صندوق الوارد</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>About this submission</source>
        <translation>عن هذه الإرسالية</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+146"/>
        <location line="+130"/>
        <location line="+69"/>
        <location line="+50"/>
        <source>error: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>خطأ: %1</translation>
    </message>
    <message>
        <location line="-346"/>
        <location line="+1"/>
        <source>Content</source>
        <translation>المحتوى</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Events</source>
        <translation>الأحداث</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Inbox address: %1</source>
        <extracomment>An entry of the Events list. The inbox address is the Nym address sources send their submissions to; %1 is that address.</extracomment>
        <translation>عنوان صندوق الوارد: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+12"/>
        <source>Attachment saved: %1 (%2 bytes)</source>
        <extracomment>An entry of the Events list: %1 is the file&apos;s name, %2 its size in bytes.</extracomment>
        <translation>
            <numerusform>حُفظ المرفق: %1 (%2 بايت)</numerusform>
            <numerusform>حُفظ المرفق: %1 (%2 بايت)</numerusform>
            <numerusform>حُفظ المرفق: %1 (%2 بايت)</numerusform>
            <numerusform>حُفظ المرفق: %1 (%2 بايتات)</numerusform>
            <numerusform>حُفظ المرفق: %1 (%2 بايتًا)</numerusform>
            <numerusform>حُفظ المرفق: %1 (%2 بايت)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+38"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+12"/>
        <source>Failed to start: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>تعذّر البدء: %1</translation>
    </message>
    <message>
        <location line="+26"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="-136"/>
        <source>Submissions saved to: %1</source>
        <extracomment>%1 is the inbox folder, where messages and attachments are stored.</extracomment>
        <translation>تُحفظ الإرساليات في: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>This build carries the loopback stand-in for nym-client: submissions travel only on this machine, not through the mixnet.</source>
        <extracomment>A warning. nym-client is the program that connects to the Nym mixnet, the network that hides who sends; the loopback stand-in is a test replacement for it, so nothing from the outside arrives.</extracomment>
        <translation>يحمل هذا الإصدار بديلًا محليًا تجريبيًا (loopback) عن nym-client: تنتقل الإرساليات على هذا الجهاز فقط، لا عبر شبكة الخلط (mixnet).</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>A new key was made and saved to %1. Losing this file loses every submission sent to its public key: back it up now to a safe place, then deploy the public key above in quorvel-server.</source>
        <extracomment>A warning. %1 is the file of the new secret key; quorvel-server is the program that hands the public key to sources.</extracomment>
        <translation>أُنشئ مفتاح جديد وحُفظ في %1. فقدان هذا الملف يعني فقدان كل إرسالية تُرسل إلى مفتاحه العام: احفظ نسخة احتياطية منه الآن في مكان آمن، ثم انشر المفتاح العام أعلاه في quorvel-server.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Weak confinement: %1. A newer kernel closes this; -require-confinement refuses to run like this.</source>
        <extracomment>A warning. Confinement is the sandbox the receiving part runs in (Landlock, seccomp); %1 says what it lacks. -require-confinement is a command-line option and stays as it is.</extracomment>
        <translation>تقييد ضعيف: %1. نواة أحدث تسدّ هذه الثغرة؛ ومع ‎-require-confinement يرفض البرنامج العمل على هذا النحو.</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>New submission: %1</source>
        <extracomment>An entry of the Events list; %1 is the name of the submission&apos;s text file.</extracomment>
        <translation>إرسالية جديدة: %1</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Not stored whole: part of what the source sent (attachments over the limit, a block that did not decode or could not be written, or text outside the attachments) is only in the whole submission text, kept in %1. It is listed with the attachments.</source>
        <extracomment>%1 is the name of the file that keeps everything the source sent.</extracomment>
        <translation>لم تُحفظ كاملة: جزء مما أرسله المصدر (مرفقات تتجاوز الحد، أو كتلة تعذّر فك ترميزها أو كتابتها، أو نص خارج المرفقات) موجود فقط في النص الكامل للإرسالية، المحفوظ في %1. وهو مدرج مع المرفقات.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>These files share a time stamp with several submissions; which one they belong to is not known.</source>
        <translation>تشترك هذه الملفات في طابع زمني مع عدة إرساليات؛ ولا يُعرف إلى أيّها تنتمي.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+15"/>
        <source>The text file of this submission was deleted.</source>
        <translation>حُذف الملف النصي لهذه الإرسالية.</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Showing the first %1 KiB of %2. The whole text is %3, listed with the attachments.</source>
        <extracomment>%1 is a number of KiB, %2 the text&apos;s whole size, %3 its file&apos;s name.</extracomment>
        <translation>يُعرض أول %1 KiB من %2. النص الكامل في %3، وهو مدرج مع المرفقات.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>error reading %1: %2</source>
        <extracomment>%1 is a file, %2 the cause, as the system gave it.</extracomment>
        <translation>خطأ في قراءة %1: %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>This submission was deleted from the inbox folder.</source>
        <translation>حُذفت هذه الإرسالية من مجلد صندوق الوارد.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="-73"/>
        <source>Receiving stopped</source>
        <translation>توقف الاستلام</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Try again</source>
        <translation>حاول &amp;ثانيةً</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving again</source>
        <translation>بدء الاستلام من جديد</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Receive here</source>
        <translation>الاستلام &amp;هنا</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving in this window</source>
        <translation>بدء الاستلام في هذه النافذة</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Inbox address changed</source>
        <translation>تغيّر عنوان صندوق الوارد</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copy &amp;new address</source>
        <translation>&amp;نسخ العنوان الجديد</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy the new inbox address</source>
        <translation>نسخ عنوان صندوق الوارد الجديد</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>D&amp;ismiss</source>
        <translation>إ&amp;خفاء</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dismiss the address change</source>
        <translation>إخفاء تنبيه تغيّر العنوان</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Weak confinement</source>
        <translation>تقييد ضعيف</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1
Submissions sent to the inbox address do not reach this reader until it receives again. Try again, or restart the reader.</source>
        <extracomment>A warning banner. %1 is the connection&apos;s state. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>%1
لا تصل الإرساليات المرسلة إلى عنوان صندوق الوارد إلى هذا القارئ حتى يستأنف الاستلام. حاول ثانيةً، أو أعد تشغيل القارئ.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+26"/>
        <location line="+53"/>
        <source>Not receiving: this address reaches no running reader.</source>
        <extracomment>The inbox address&apos;s tooltip while nothing receives.</extracomment>
        <translation>لا استلام: هذا العنوان لا يصل إلى أي قارئ قيد التشغيل.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The inbox address has changed. Sources must be given the new one: %1
The old one no longer reaches this reader: %2</source>
        <extracomment>A warning banner. %1 is the new inbox address (the Nym address sources send to), %2 the old one.</extracomment>
        <translation>تغيّر عنوان صندوق الوارد. يجب إعطاء المصادر العنوان الجديد: %1
العنوان القديم لم يعد يصل إلى هذا القارئ: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The inbox address has changed: sources must be given the new address %1; %2 no longer reaches this reader.</source>
        <extracomment>An entry of the Events list. %1 is the new inbox address, %2 the old one.</extracomment>
        <translation>تغيّر عنوان صندوق الوارد: يجب إعطاء المصادر العنوان الجديد %1؛ أما %2 فلم يعد يصل إلى هذا القارئ.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Starting the reader again...</source>
        <translation>جارٍ تشغيل القارئ من جديد...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Trying again: starting the reader anew.</source>
        <translation>محاولة ثانية: يُعاد تشغيل القارئ من جديد.</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Failed to start again: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>تعذّرت إعادة البدء: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-44"/>
        <source>Delete submission?</source>
        <extracomment>The title of the question before a submission&apos;s files are deleted.</extracomment>
        <translation>حذف الإرسالية؟</translation>
    </message>
    <message numerus="yes">
        <location line="+8"/>
        <source>and %n more (Show Details...)</source>
        <extracomment>After the first names of the files to delete: how many more there are. &quot;Show Details...&quot; names the dialog&apos;s own button; use its translation.</extracomment>
        <translation>
            <numerusform>و%n ملف آخر (أظهر التّفاصيل...)</numerusform>
            <numerusform>و%n ملف آخر (أظهر التّفاصيل...)</numerusform>
            <numerusform>و%n ملفان آخران (أظهر التّفاصيل...)</numerusform>
            <numerusform>و%n ملفات أخرى (أظهر التّفاصيل...)</numerusform>
            <numerusform>و%n ملفًا آخر (أظهر التّفاصيل...)</numerusform>
            <numerusform>و%n ملف آخر (أظهر التّفاصيل...)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation>&amp;حذف</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+45"/>
        <source>Submissions</source>
        <translation>الإرساليات</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Mark as &amp;new</source>
        <translation>&amp;تعليم كجديدة</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+1"/>
        <source>Search texts</source>
        <translation>البحث في النصوص</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>New only</source>
        <translation>الجديدة فقط</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>List only the submissions not opened yet</source>
        <translation>عرض الإرساليات التي لم تُفتح بعد فقط</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Search</source>
        <translation>البحث</translation>
    </message>
    <message>
        <location line="+84"/>
        <location line="+15"/>
        <source>Searching...</source>
        <translation>جارٍ البحث...</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Nothing found</source>
        <extracomment>The outcome of a search of the submissions&apos; texts.</extracomment>
        <translation>لم يُعثر على شيء</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n submission(s) found</source>
        <translation>
            <numerusform>وُجدت %n إرسالية</numerusform>
            <numerusform>وُجدت %n إرسالية</numerusform>
            <numerusform>وُجدت %n إرساليتان</numerusform>
            <numerusform>وُجدت %n إرساليات</numerusform>
            <numerusform>وُجدت %n إرسالية</numerusform>
            <numerusform>وُجدت %n إرسالية</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+19"/>
        <source>These %n files of the submission will be removed from the inbox folder for good:</source>
        <extracomment>A warning before deleting, followed by the files&apos; names. The inbox folder is where the submissions are stored.</extracomment>
        <translation>
            <numerusform>ستُحذف ملفات الإرسالية هذه (%n) من مجلد صندوق الوارد نهائيًا:</numerusform>
            <numerusform>سيُحذف ملف الإرسالية هذا (%n) من مجلد صندوق الوارد نهائيًا:</numerusform>
            <numerusform>سيُحذف ملفا الإرسالية هذان (%n) من مجلد صندوق الوارد نهائيًا:</numerusform>
            <numerusform>ستُحذف ملفات الإرسالية هذه (%n) من مجلد صندوق الوارد نهائيًا:</numerusform>
            <numerusform>ستُحذف ملفات الإرسالية هذه (%n) من مجلد صندوق الوارد نهائيًا:</numerusform>
            <numerusform>ستُحذف ملفات الإرسالية هذه (%n) من مجلد صندوق الوارد نهائيًا:</numerusform>
        </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>inbox index: %1</source>
        <extracomment>%1 is the cause, as the system gave it. The inbox index is the list of which files belong to which submission.</extracomment>
        <translation>فهرس صندوق الوارد: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>Deleted %n file(s) of the submission received %1.</source>
        <extracomment>An entry of the Events list; %1 is when the submission was received.</extracomment>
        <translation>
            <numerusform>حُذف %n ملف من الإرسالية المستلمة في %1.</numerusform>
            <numerusform>حُذف %n ملف من الإرسالية المستلمة في %1.</numerusform>
            <numerusform>حُذف %n ملفان من الإرسالية المستلمة في %1.</numerusform>
            <numerusform>حُذفت %n ملفات من الإرسالية المستلمة في %1.</numerusform>
            <numerusform>حُذف %n ملفًا من الإرسالية المستلمة في %1.</numerusform>
            <numerusform>حُذف %n ملف من الإرسالية المستلمة في %1.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>error: could not delete: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>خطأ: تعذّر الحذف: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not all of the submission could be deleted:
%1</source>
        <extracomment>%1 is the list of causes, one a line.</extracomment>
        <translation>تعذّر حذف الإرسالية بالكامل:
%1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_view.cc" line="-75"/>
        <source>Another quorvel-reader receives into this inbox: this window shows it without receiving.</source>
        <extracomment>An entry of the Events list. quorvel-reader is the program&apos;s name and stays as it is; the inbox is the folder the submissions are stored in.</extracomment>
        <translation>نسخة أخرى من quorvel-reader تستلم في صندوق الوارد هذا: تعرضه هذه النافذة دون أن تستلم.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Background reader: another quorvel-reader holds this inbox.</source>
        <extracomment>The connection&apos;s state. The background reader is a quorvel-reader run as a service, without a window.</extracomment>
        <translation>القارئ في الخلفية: نسخة أخرى من quorvel-reader تحجز صندوق الوارد هذا.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Not receiving: no reader receives into this inbox.</source>
        <translation>لا استلام: لا يستلم أي قارئ في صندوق الوارد هذا.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The background reader has ended: submissions sent to the inbox address do not reach this inbox until a reader receives again. Receive here, or start the reader service again.</source>
        <extracomment>A warning banner. &quot;Receive here&quot; names the banner&apos;s button; use its translation.</extracomment>
        <translation>انتهى القارئ في الخلفية: لا تصل الإرساليات المرسلة إلى عنوان صندوق الوارد إلى هذا الصندوق حتى يستأنف قارئٌ الاستلام. اضغط «الاستلام هنا»، أو شغّل خدمة القارئ من جديد.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has ended: nothing is received now.</source>
        <translation>انتهى القارئ في الخلفية: لا يُستلم شيء الآن.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Background reader: %1</source>
        <extracomment>The connection&apos;s state (%1) of the reader run as a service, without a window.</extracomment>
        <translation>القارئ في الخلفية: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Receiving since %2.</source>
        <extracomment>%1 is the line so far, %2 a time.</extracomment>
        <translation>%1 يستلم منذ %2.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Last submission %2.</source>
        <extracomment>%1 is the line so far, %2 the time the last submission arrived.</extracomment>
        <translation>%1 آخر إرسالية: %2.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The background reader has stopped receiving: submissions sent to the inbox address do not reach this inbox until a reader receives again. Restart the reader service, or end it and receive here.</source>
        <extracomment>A warning banner.</extracomment>
        <translation>توقف القارئ في الخلفية عن الاستلام: لا تصل الإرساليات المرسلة إلى عنوان صندوق الوارد إلى هذا الصندوق حتى يستأنف قارئٌ الاستلام. أعد تشغيل خدمة القارئ، أو أنهِها واستلم هنا.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has stopped receiving.</source>
        <translation>توقف القارئ في الخلفية عن الاستلام.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Starting to receive in this window...</source>
        <translation>جارٍ بدء الاستلام في هذه النافذة...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive here: starting a reader in this window.</source>
        <translation>الاستلام هنا: يبدأ قارئ في هذه النافذة.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Another quorvel-reader took the inbox meanwhile: this window goes on viewing it.</source>
        <translation>استحوذت نسخة أخرى من quorvel-reader على صندوق الوارد في الأثناء: تواصل هذه النافذة عرضه فقط.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/window_parts.cc" line="+32"/>
        <source>Connected -- waiting for submissions.</source>
        <extracomment>The connection&apos;s state. A submission is one message a source sent.</extracomment>
        <translation>متصل — في انتظار الإرساليات.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reconnecting to nym-client...</source>
        <extracomment>The connection&apos;s state. nym-client is the program that connects to the Nym mixnet; its name stays as it is.</extracomment>
        <translation>جارٍ إعادة الاتصال بـ nym-client...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Stopped -- not receiving submissions.</source>
        <translation>متوقف — لا تُستلم الإرساليات.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 %2</source>
        <extracomment>The connection&apos;s state (%1), then what the system said about it (%2).</extracomment>
        <translation>%1 %2</translation>
    </message>
</context>
</TS>
