-- Pc
-- Sample cheat library. Runs against the empty schema (tables codeitems and bookmarks).
BEGIN;
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (1, 0, 'Doom', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (2, 1, 'God Mode', 'Type during play (no console needed):
iddqd
Type it again to switch it off.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (3, 1, 'All Weapons And Keys', 'idkfa   all weapons, full ammo, all keys and armour
idfa    the same without the keys', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (4, 1, 'Level Warp', 'idclev + episode + map, for example idclev13 for episode 1, map 3.', 'Warping resets your weapons to the pistol. Type the weapon code
again after the warp.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (5, 1, 'Secret Exits', '', 'Look for walls with a texture that does not match its neighbours and
press the use key against them. The automap (Tab) shows lines in a
different colour where a secret door lies.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (6, 0, 'Quake', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (7, 6, 'Console Cheats', 'Press ~ to open the console and type one of:
god        invincibility
noclip     walk through walls
fly        fly mode
impulse 9  all weapons and ammo', 'The console cheats work in single player only. In a network game
the server decides whether they are allowed.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (8, 6, 'Quick Rocket Jump', '', 'Look straight down, jump and fire a rocket at the same moment. Wear
armour first: the jump costs a lot of health.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (9, 0, 'Half-Life', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (10, 9, 'Enable The Console', 'Start the game from a shortcut with these options added:
hl.exe -console -dev
Then press ~ during play and type:
sv_cheats 1', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (11, 9, 'Console Commands', 'Type these in the console after sv_cheats 1 and a new map load.', 'You must load a map after typing sv_cheats 1 for the cheats to work.
Use the console command map <map name> & press Enter.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (12, 11, 'God Mode', 'god', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (13, 11, 'All Weapons', 'impulse 101', '', 'Also refills ammo, so bind it to a key: bind p "impulse 101"');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (14, 11, 'Walk Through Walls', 'noclip', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (15, 11, 'Give One Item', 'give <item name>
for example: give item_battery', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (16, 0, 'Duke Nukem 3D', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (17, 16, 'Cheat List', 'Type during play:
dnkroz      god mode
dnstuff     all weapons, keys and items
dnclip      walk through walls
dnscotty### go to episode # and level ##', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (18, 16, 'Boss Tips', '', 'Circle strafe around the big bosses with the rocket launcher and use
the pillars as cover. Save the shrinker for the small fast enemies.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (19, 0, 'StarCraft', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (20, 19, 'Cheat Codes', 'Press Enter during a single player game, type the phrase and press
Enter again:
show me the money       10,000 minerals and gas
power overwhelming      invincible units
operation cwal          fast building
black sheep wall        whole map visible', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (21, 19, 'Zerg Rush Defence', '', 'Build a bunker or a photon cannon at your ramp before your second
supply building. Keep your workers together and let them fight only
when the enemy is already hurt.', 'Hotkeys: Ctrl + 1 to group units, then 1 to select the group.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (22, 0, 'Age of Empires', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (23, 22, 'Resource Cheats', 'Press Enter to chat, type the word and press Enter:
coinage   1000 gold
woodstock 1000 wood
quarry    1000 stone', 'These work only when the game is not a multiplayer game with cheats
switched off.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (24, 22, 'Early Game Build Order', '', 'Keep the town centre busy with villagers all the time. Send the first
six to food, the next four to wood. Build a granary near the berries
and advance to the next age as soon as you have 500 food.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (25, 0, 'Command & Conquer', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (26, 25, 'Extra Money Trick', 'Build a second harvester as early as you can and keep both busy.
Sell buildings you no longer need: you get half their price back.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (27, 25, 'Mission Strategy', '', 'Guard your harvesters. Most early losses come from the enemy cutting
off your income, not from a direct attack on the base.
Keep a few rocket soldiers near the refinery.', 'Select units & press G to make them guard where they stand.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (28, 0, 'Warcraft II: Tides of Darkness', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (29, 28, 'Cheat Codes', 'Press Enter, type the phrase, press Enter:
it is a good day to die   invincibility
glittering prizes         gold, wood and oil
make it so                faster building', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (30, 28, 'Oil Platforms', '', 'Oil patches on the water need a tanker and an oil platform. Protect
the tanker''s route with a destroyer or two; enemy ships hunt them.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (31, 0, 'Unreal', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (32, 31, 'Console Cheats', 'Press Tab and type:
god        invincibility
allammo    full ammo
fly        fly mode, type walk to land', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (33, 0, 'Heretic', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (34, 33, 'Cheat Codes', 'Type during play:
quicken   invincibility
rambo     all weapons
skel      all keys', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (35, 0, 'Hexen', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (36, 35, 'Cheat Codes', 'Type during play:
satan      god mode
nra        all weapons and full mana
locksmith  all keys', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (37, 0, 'Baldur''s Gate', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (38, 37, 'Enable The Cheat Console', 'Open baldur.ini in the game folder and add the line
Cheats=1
below the [Program Options] heading. Start the game, press Ctrl + Space
to open the console.', 'Back up baldur.ini before you edit it. The console commands are case
sensitive.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (39, 37, 'Party Building Tips', '', 'A mage is weak at first but becomes the strongest member later. Keep
the mage at the back and give the party at least one healer.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (40, 0, 'Fallout', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (41, 40, 'Easy Money', 'Sell the weapons you find in the early caves to the trader in the
first town. Ammo for weapons you do not use sells well too.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (42, 40, 'Character Tips', '', 'High intelligence gives more skill points every level. A character
with good speech skills can avoid many fights altogether.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (43, 0, 'Thief: The Dark Project', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (44, 43, 'Skip Mission', 'Not a real cheat: finish the mission objectives on the easiest
difficulty first, then replay on a harder one with the same route.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (45, 43, 'Stealth Tips', '', 'Stay in the shadows and watch the light gem at the bottom of the
screen. Walk on carpet instead of stone or metal floors.
Water arrows put out torches.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (46, 0, 'Diablo', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (47, 46, 'Gold And Item Tips', '', 'Sell unidentified magic items to the blacksmith only after Cain
identifies them: good items can be worth much more.
Blue potions are cheap; always carry a full belt.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (48, 46, 'Butcher Strategy', '', 'Open the door and run back up the stairs. The Butcher follows you and
you can hit him with arrows or spells from the door.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (49, 0, 'The Sims', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (50, 49, 'Money Cheats', 'Press Ctrl + Shift + C to open the cheat box, then type:
rosebud      1,000 simoleons
klapaucius   1,000 simoleons (later versions)', 'To enter the code several times at once, type it several times
separated by semicolons: rosebud;!;!;!', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (51, 49, 'Keeping Sims Happy', '', 'Buy a good bed and a fridge first. Comfort and energy fall fast with
cheap furniture, and a tired Sim skips work.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (52, 0, 'RollerCoaster Tycoon', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (53, 52, 'Guest Names', 'Rename a guest with the name of one of the game''s makers and that
guest gets a special behaviour (for example taking photos or laughing).', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (54, 52, 'Making Money', '', 'Charge for rides instead of park entry in the first scenarios.
Put food stalls and toilets near the exits of the big coasters.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (55, 0, 'Grand Theft Auto', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (56, 55, 'Cheat Names', 'Change the player name on the name screen to a cheat word.
The name is checked each time a new game starts.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (57, 0, 'Descent', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (58, 57, 'Cheat Codes', 'Type during play:
gabbagabbahey   turns on cheat mode
racerx          invincibility (after the first code)', 'With cheats active your score is set to zero at the end of the level.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (59, 0, 'Carmageddon', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (60, 59, 'Cheat Entry', 'Type the code word on the keyboard during a race. A chime sounds when
the word is accepted.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (61, 59, 'Earning Credits', '', 'Wrecking opponents pays more than finishing the race. Pick up every
time bonus; running out of time is the most common way to lose.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (62, 0, 'System Shock 2', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (63, 62, 'Cheat Console', 'Hold Shift and press ; to open the command line.
summon_obj <object> to create an object.
add_pool <amount> for cyber modules.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (64, 62, 'Build Advice', '', 'Put early modules into hacking and standard weapons. Repairing the
pistol and shotgun saves more ammo than buying new guns.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (65, 0, 'Myth: The Fallen Lords', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (66, 65, 'Unit Control', '', 'Form your archers into a line behind the warriors. Dwarves with
satchel charges are devastating but keep them away from your own men.', '');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (1, 1, 'Classic id cheats');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (2, 49, 'Money codes');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (3, 25, 'RTS tips');
COMMIT;
