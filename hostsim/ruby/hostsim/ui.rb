# Menu item states and message box answers, with the host's values.
MF_ENABLED = 0x0000
MF_GRAYED = 0x0001
MF_DISABLED = 0x0002
MF_UNCHECKED = 0x0000
MF_CHECKED = 0x0008
MB_OK = 0
MB_OKCANCEL = 1
MB_ABORTRETRYIGNORE = 2
MB_YESNOCANCEL = 3
MB_YESNO = 4
MB_RETRYCANCEL = 5
MB_MULTILINE = 16
IDOK = 1
IDCANCEL = 2
IDABORT = 3
IDRETRY = 4
IDIGNORE = 5
IDYES = 6
IDNO = 7

module UI
  # A menu of the host; items run their block when clicked (Hostsim's click, or a test).
  class Menu
    Item = Struct.new(:id, :name, :action, :validation, :submenu)

    attr_reader :name, :items

    def initialize(name)
      @name = name
      @items = []
    end

    def add_item(name_or_command, position = -1, &block)
      action = block || (name_or_command.respond_to?(:hostsim_action) ? name_or_command.hostsim_action : nil)
      name = name_or_command.respond_to?(:menu_text) ? name_or_command.menu_text : name_or_command.to_s
      item = Item.new(UI.hostsim_next_id, name, action, nil, nil)
      position.to_i.negative? ? @items << item : @items.insert(position.to_i, item)
      item.id
    end

    def add_submenu(name, _position = -1)
      item = Item.new(UI.hostsim_next_id, name.to_s, nil, nil, Menu.new(name.to_s))
      @items << item
      item.submenu
    end

    def add_separator
      @items << Item.new(UI.hostsim_next_id, '-', nil, nil, nil)
      true
    end

    def set_validation_proc(id, &block)
      item = @items.find { |i| i.id == id } or return false
      item.validation = block
      true
    end

    def hostsim_item(name) = @items.find { |i| i.name == name }

    # The MF_ flags the host would show the item with.
    def hostsim_state(name)
      item = hostsim_item(name) or raise ArgumentError, "no menu item #{name}"
      item.validation ? Hostsim.protect("menu validation #{name}") { item.validation.call } : MF_ENABLED
    end

    def hostsim_click(name)
      item = hostsim_item(name) or raise ArgumentError, "no menu item #{name}"
      Hostsim.protect("menu item #{name}") { item.action&.call }
    end
  end

  class Command
    attr_accessor :menu_text, :tooltip, :status_bar_text, :small_icon, :large_icon

    def initialize(menu_text, &block)
      @menu_text = menu_text
      @action = block
    end

    def set_validation_proc(&block)
      @validation = block
      self
    end

    def hostsim_action = @action
  end

  class Toolbar
    attr_reader :name, :items

    def initialize(name)
      @name = name
      @items = []
      @visible = false
    end

    def add_item(command) = @items << command
    def add_separator = self
    def show = @visible = true
    def hide = @visible = false
    def visible? = @visible
    def restore = show
    def get_last_state = 1
  end

  Timer = Struct.new(:id, :interval, :repeat, :block, :due, :running)

  @menus = {}
  @timers = {}
  @next_id = 0

  class << self
    def hostsim_next_id = (@next_id += 1)

    # The host's menus by name; "Plugins" is the old name of "Extensions".
    def menu(name = 'Extensions')
      name = 'Extensions' if name.to_s == 'Plugins'
      @menus[name.to_s] ||= Menu.new(name.to_s)
    end

    def hostsim_menus = @menus

    # Runs the block after `seconds` on the event loop, again every `seconds` when `repeat`.
    def start_timer(seconds, repeat = false, &block)
      raise ArgumentError, 'start_timer needs a block' unless block
      id = hostsim_next_id
      interval = [seconds.to_f, 0.0].max
      interval = [interval, 0.001].max if repeat
      @timers[id] = Timer.new(id, interval, repeat ? true : false, block, Hostsim.clock + interval, false)
      id
    end

    def stop_timer(id)
      @timers.delete(id)
      nil
    end

    def hostsim_timers = @timers

    # Runs the timers that are due, earliest first; a timer whose block is still running (it runs the
    # loop itself) is not run again inside it.
    def hostsim_run_timers
      now = Hostsim.clock
      @timers.values.select { |t| t.due <= now && !t.running }.sort_by(&:due).each do |t|
        next unless @timers[t.id].equal?(t)
        if t.repeat
          t.due = now + t.interval
        else
          @timers.delete(t.id)
        end
        t.running = true
        begin
          Hostsim.protect("timer #{t.id}") { t.block.call }
        ensure
          t.running = false
        end
      end
    end

    def hostsim_next_due = @timers.values.reject(&:running).map(&:due).min

    def messagebox(message, type = MB_OK, _title = nil)
      Hostsim.messages << message.to_s
      Hostsim.messagebox_answer || (type == MB_OK ? IDOK : type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK)
    end

    def openURL(url)
      Hostsim.opened_urls << url.to_s
      true
    end

    def beep = nil
    def scale_factor(*) = 1.0
    def refresh_inspectors = nil
    def openpanel(*) = Hostsim.panel_answers.shift
    def savepanel(*) = Hostsim.panel_answers.shift
    def select_directory(*) = Hostsim.panel_answers.shift
    def inputbox(*) = false
    def show_extension_manager = nil
  end
end
